// Font objects: sizes in points and pixels, and conversion to Qt fonts.
#include "font.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdlib>

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    return int(std::llround(double(number) * numerator / denominator));
}

int TFont::PixelsPerInch()
{
    if (qGuiApp == nullptr)
        return 96;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 96;
    const int dpi = int(std::lround(screen->logicalDotsPerInch()));
    return dpi > 0 ? dpi : 96;
}

int TFont::Size() const
{
    return -MulDiv(m_height, 72, PixelsPerInch());
}

void TFont::SetSize(int points)
{
    m_height = -MulDiv(points, PixelsPerInch(), 72);
}

TTextAttributes TFont::Attributes() const
{
    TTextAttributes attributes;
    attributes.Color = m_color;
    attributes.Name = m_name;
    attributes.Charset = m_charset;
    attributes.Size = Size();
    attributes.Style = m_style;
    attributes.Pitch = m_pitch;
    return attributes;
}

QFont TFont::ToQFont() const
{
    QFont font = AttributesToQFont(Attributes());
    // A positive height is the cell height; Qt's pixel size is the character height, close
    // enough for the few places that give one.
    if (m_height != 0)
        font.setPixelSize(std::abs(m_height));
    return font;
}

namespace {

// "MS Sans Serif" is the face of every form; fontconfig would give DejaVu Sans, whose wider
// letters overflow captions laid out for it. Liberation Sans keeps the widths close.
void RegisterSubstitutes()
{
    static const bool registered = [] {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)registered;
}

}  // namespace

QFont AttributesToQFont(const TTextAttributes& attributes)
{
    RegisterSubstitutes();
    QFont font(attributes.Name);
    font.setPointSize(attributes.Size > 0 ? attributes.Size : 1);
    font.setBold(attributes.Style.Contains(TFontStyle::fsBold));
    font.setItalic(attributes.Style.Contains(TFontStyle::fsItalic));
    font.setUnderline(attributes.Style.Contains(TFontStyle::fsUnderline));
    font.setStrikeOut(attributes.Style.Contains(TFontStyle::fsStrikeOut));
    if (attributes.Pitch == TFontPitch::fpFixed)
        font.setFixedPitch(true);
    return font;
}
