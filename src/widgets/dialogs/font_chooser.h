// TFontChooser: the modal window of the font dialog (face, style, size, script, and with
// effects colour, underline and strikeout; a sample; OK and Cancel).
#pragma once

#include "controls/font.h"
#include "dialogs/font_choices.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;

// The user's choice as the chooser holds it when it is accepted. The Changed flags say
// whether the user moved that control away from where the font put it.
struct TFontChoice {
    QString Face;
    bool FaceChanged = false;
    int Size = 0;
    bool SizeChanged = false;  // from the font's own size, which limits may have moved
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TFontCharset Charset = DEFAULT_CHARSET;
    bool ScriptChanged = false;
    TColor Color = clWindowText;
    bool ColorChanged = false;
};

// The sizes the size box accepts, both ends included.
struct TSizeRange {
    int Low = 1;
    int High = 999;
};

// Built for one showing and set up from a font. Without effects the colour box and the
// underline and strikeout boxes are not created at all. The controls are named faceBox,
// styleList, sizeBox, scriptBox, colourBox, underlineBox, strikeoutBox and sample; OK and
// Cancel sit in the QDialogButtonBox "buttons".
//
// The face box lists the installed families, the faces of listedFaces and the font's own
// face; a listed face that is not installed is marked as drawn in the face put in its place.
// The script box lists the scripts the chosen face covers plus the font's own character
// set, so that a character set the face does not know is never silently replaced. OK with
// an empty face box, a face the list does not hold or a size outside the range keeps the
// window open and says why.
class TFontChooser : public QDialog {
public:
    TFontChooser(const TFont& font, bool effects, TSizeRange sizes, QWidget* parent = nullptr,
                 const QStringList& listedFaces = {});

    TFontChoice Choice() const;
    void accept() override;

private:
    void CreateControls(bool effects);
    void CreateLabels();
    void CreateEffects();
    void LayOut();
    void SetTabOrder();
    void ShowFont(const TFont& font);
    void ListSubstitutedFace(const QString& face);
    bool IsListedFace(const QString& face) const;
    void ConnectControls();
    // Runs a reaction to the user through the application's dispatch, so that nothing thrown
    // in it unwinds through the event loop.
    void Guarded(const std::function<void()>& reaction);

    void FaceEdited();
    void FillStyles();
    void FillScripts();
    void FillSizes();
    void FillColours(TColor current);
    void UpdateSample();
    int SizeInBox(bool* valid) const;
    TFontCharset SelectedCharset() const;
    TColor SelectedColour() const;

    TSizeRange m_sizes;
    TFont m_font;  // the font the chooser was set up from
    QString m_initialFace;
    TFontCharset m_initialCharset = DEFAULT_CHARSET;
    int m_fontSize = 0;  // the font's size in points as the box first shows it, unlimited
    TFontCharset m_shownCharset = DEFAULT_CHARSET;  // the script box's choice at opening
    int m_initialColourIndex = -1;
    QString m_family;  // the installed family the face box stands for
    std::vector<TScript> m_scripts;

    QComboBox* m_faceBox = nullptr;
    QListWidget* m_styleList = nullptr;
    QComboBox* m_sizeBox = nullptr;
    QComboBox* m_scriptBox = nullptr;
    QComboBox* m_colourBox = nullptr;
    QCheckBox* m_underlineBox = nullptr;
    QCheckBox* m_strikeoutBox = nullptr;
    QLabel* m_sample = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QLabel* m_faceLabel = nullptr;
    QLabel* m_styleLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_scriptLabel = nullptr;
    QLabel* m_colourLabel = nullptr;
};
