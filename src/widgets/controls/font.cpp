// Font objects: sizes in points and pixels, and conversion to Qt fonts.
#include "controls/font.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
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

namespace {

// "MS Sans Serif" is the face of every form, a bitmap face that Linux does not have;
// fontconfig would give DejaVu Sans, whose wider letters overflow the captions laid out for
// it. Liberation Sans drawn at ten elevenths of the size fits every caption and label of both
// windows in its designed box as the original did: the About box's comment wraps to three
// lines within its 243 pixels, "Text Viewer Mode" fits its 105-pixel radio button and every
// button caption its 75 pixels (the form tests measure it).
struct TSubstitute {
    QString face;
    QString family;
    int numerator;
    int denominator;
};

const TSubstitute* SubstituteOf(const QString& face)
{
    static const TSubstitute substitutes[] = {
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), 10, 11},
    };
    static const bool registered = [] {
        for (const TSubstitute& substitute : substitutes)
            QFont::insertSubstitution(substitute.face, substitute.family);
        return true;
    }();
    (void)registered;
    for (const TSubstitute& substitute : substitutes) {
        if (face.compare(substitute.face, Qt::CaseInsensitive) == 0)
            return &substitute;
    }
    return nullptr;
}

}  // namespace

QFont TFont::ToQFont() const
{
    QFont font = AttributesToQFont(Attributes());
    // A positive height is the cell height; Qt's pixel size is the character height, close
    // enough for the few places that give one.
    if (m_height != 0) {
        const TSubstitute* substitute = SubstituteOf(m_name);
        const int pixels = std::abs(m_height);
        font.setPixelSize(substitute != nullptr
                              ? std::max(1, MulDiv(pixels, substitute->numerator, substitute->denominator))
                              : pixels);
    }
    return font;
}

QFont AttributesToQFont(const TTextAttributes& attributes)
{
    const TSubstitute* substitute = SubstituteOf(attributes.Name);
    QFont font(attributes.Name);
    const int points = attributes.Size > 0 ? attributes.Size : 1;
    if (substitute != nullptr)
        font.setPointSizeF(double(points) * substitute->numerator / substitute->denominator);
    else
        font.setPointSize(points);
    font.setBold(attributes.Style.Contains(TFontStyle::fsBold));
    font.setItalic(attributes.Style.Contains(TFontStyle::fsItalic));
    font.setUnderline(attributes.Style.Contains(TFontStyle::fsUnderline));
    font.setStrikeOut(attributes.Style.Contains(TFontStyle::fsStrikeOut));
    if (attributes.Pitch == TFontPitch::fpFixed)
        font.setFixedPitch(true);
    return font;
}
