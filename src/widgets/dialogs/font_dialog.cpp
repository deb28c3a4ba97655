// TFontDialog: shows the font chooser and writes the user's choice back into the font.
#include "dialogs/font_dialog.h"

#include "dialogs/font_choices.h"
#include "dialogs/font_chooser.h"

#include <QPointer>

#include <algorithm>

namespace {

void WriteChoice(const TFontChoice& choice, TFont& font)
{
    if (choice.FaceChanged)
        font.SetName(choice.Face);
    if (choice.SizeChanged)
        font.SetSize(choice.Size);
    TFontStyles style;
    if (choice.Bold)
        style.Include(TFontStyle::fsBold);
    if (choice.Italic)
        style.Include(TFontStyle::fsItalic);
    if (choice.Underline)
        style.Include(TFontStyle::fsUnderline);
    if (choice.StrikeOut)
        style.Include(TFontStyle::fsStrikeOut);
    font.SetStyle(style);
    if (choice.FaceChanged || choice.ScriptChanged)
        font.SetCharset(choice.Charset);
    if (choice.ColorChanged)
        font.SetColor(choice.Color);
}

}  // namespace

TFontDialog::TFontDialog(QWidget* owner) : QObject(owner), m_owner(owner) {}

TSizeRange TFontDialog::SizeRange() const
{
    TSizeRange sizes;
    sizes.Low = m_minFontSize > 0 ? m_minFontSize : 1;
    sizes.High = m_maxFontSize > 0 ? m_maxFontSize : LargestSize;
    sizes.High = std::max(sizes.High, sizes.Low);
    return sizes;
}

std::vector<int> TFontDialog::OfferedSizes() const
{
    const TSizeRange sizes = SizeRange();
    const QList<int> listed = SizesOfFamily(ResolvedFamily(m_font.Name()), sizes.Low, sizes.High);
    return std::vector<int>(listed.begin(), listed.end());
}

bool TFontDialog::Execute(QWidget* parent)
{
    const TSizeRange sizes = SizeRange();

    // The chooser lives on the heap and is watched: closing the parent while the chooser
    // is up takes the chooser with it, and nothing is read from it then.
    QPointer<TFontChooser> chooser = new TFontChooser(m_font, m_options.Contains(TFontDialogOption::fdEffects),
                                                      sizes, parent != nullptr ? parent : m_owner, m_listedFaces);
    const bool accepted = chooser->exec() == QDialog::Accepted;
    if (chooser.isNull())
        return false;
    const TFontChoice choice = chooser->Choice();
    delete chooser.data();
    if (!accepted)
        return false;
    WriteChoice(choice, m_font);
    return true;
}
