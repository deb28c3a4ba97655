// TFontDialog: the font dialog component (a font, options, size limits, and Execute).
#pragma once

#include "enum_set.h"
#include "controls/font.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

class QWidget;
struct TSizeRange;

enum class TFontDialogOption : std::uint8_t { fdEffects };

using TFontDialogOptions = TSet<TFontDialogOption, TFontDialogOption::fdEffects>;

// The font dialog. Execute shows our own modal chooser (Qt's QFontDialog has no colour, cannot
// hide its effects, and the desktop may put its native chooser in its place), set up from
// Font: face, style, size, script and, with fdEffects, colour, underline and strikeout.
//
// OK writes the choice into Font: face, height (only when the size changed, so a height
// with no exact size in points, a cell height or height 0 is not rounded), bold and italic, underline and strikeout
// (kept as they were without fdEffects), the character set only when the user changed the
// face or the script, the colour only when the user changed the colour. The pitch is kept.
// Cancel, Esc and the close box leave Font exactly as it was.
class TFontDialog : public QObject {
public:
    explicit TFontDialog(QWidget* owner = nullptr);

    TFont& Font() { return m_font; }
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font) { m_font = font; }

    // Starts [fdEffects], the dialog's own default.
    TFontDialogOptions Options() const { return m_options; }
    void SetOptions(TFontDialogOptions options) { m_options = options; }

    // The smallest and largest size in points the size box accepts; 0 is no limit. A
    // maximum below the minimum counts as the minimum.
    void SetMinFontSize(int points) { m_minFontSize = points; }
    void SetMaxFontSize(int points) { m_maxFontSize = points; }

    // The sizes the chooser lists for Font's face within the size limits, smallest first.
    std::vector<int> OfferedSizes() const;

    // Faces the chooser lists at every showing even though no installed font has them
    // (such as a face the program's own text is set in), each marked as drawn in the face
    // the screen puts in its place; the font's own face is listed that way in any case.
    QStringList ListedFaces() const { return m_listedFaces; }
    void SetListedFaces(const QStringList& faces) { m_listedFaces = faces; }

    // Shows the chooser modally over parent (the owner when null); true after OK.
    bool Execute(QWidget* parent = nullptr);

    // Sizes without a limit: three digits, far beyond what a screen can show.
    static constexpr int LargestSize = 999;

private:
    TSizeRange SizeRange() const;

    QWidget* m_owner;
    TFont m_font;
    TFontDialogOptions m_options{TFontDialogOption::fdEffects};
    int m_minFontSize = 0;
    int m_maxFontSize = 0;
    QStringList m_listedFaces;
};
