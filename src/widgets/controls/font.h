// A font object as the forms use it: face, character set, height or size, colour, pitch
// and style.
#pragma once

#include "text_attributes.h"

#include <QFont>
#include <QString>

// TFont keeps the height in pixels as the form descriptions give it: negative for the
// character height, positive for the cell height. Size is the height in whole points at the
// screen's resolution (rounded), and setting it sets the height.
class TFont {
public:
    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    TFontCharset Charset() const { return m_charset; }
    void SetCharset(TFontCharset charset) { m_charset = charset; }
    int Height() const { return m_height; }
    void SetHeight(int height) { m_height = height; }
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return m_color; }
    void SetColor(TColor color) { m_color = color; }
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch) { m_pitch = pitch; }
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style) { m_style = style; }

    // Copies face, height, style, character set, pitch and colour.
    void Assign(const TFont& source) { *this = source; }

    // The font as character attributes (size in points).
    TTextAttributes Attributes() const;
    // A QFont for drawing this font on screen.
    QFont ToQFont() const;

    // The screen's logical resolution, rounded; 96 when there is no screen.
    static int PixelsPerInch();

    friend bool operator==(const TFont&, const TFont&) = default;

private:
    QString m_name = QStringLiteral("MS Sans Serif");
    TFontCharset m_charset = DEFAULT_CHARSET;
    int m_height = -11;
    TColor m_color = clWindowText;
    TFontPitch m_pitch = TFontPitch::fpDefault;
    TFontStyles m_style;
};

// Points and pixels at a resolution, rounded half away from zero as MulDiv does.
int MulDiv(int number, int numerator, int denominator);

// A QFont for attributes: face, point size, bold, italic, underline, strikeout, pitch.
QFont AttributesToQFont(const TTextAttributes& attributes);
