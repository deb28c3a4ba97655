// Character attributes of the text view: colour, face, character set, size, style, pitch.
#pragma once

#include "colour.h"
#include "enum_set.h"

#include <QString>

#include <cstdint>

enum class TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

using TFontStyles = TSet<TFontStyle, TFontStyle::fsStrikeOut>;
// A byte read as a style set (the fuzzers do) keeps the four styles and nothing else.
static_assert(TFontStyles::FromBits(0xFF)
              == TFontStyles{TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline,
                             TFontStyle::fsStrikeOut});
static_assert(TFontStyles::FromBits(0xFF).Bits() == 0x0F);

enum class TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };

// Character set numbers as the font descriptions give them.
using TFontCharset = std::uint8_t;
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset SYMBOL_CHARSET = 2;
inline constexpr TFontCharset MAC_CHARSET = 77;
inline constexpr TFontCharset SHIFTJIS_CHARSET = 128;
inline constexpr TFontCharset HANGEUL_CHARSET = 129;
inline constexpr TFontCharset JOHAB_CHARSET = 130;
inline constexpr TFontCharset GB2312_CHARSET = 134;
inline constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
inline constexpr TFontCharset GREEK_CHARSET = 161;
inline constexpr TFontCharset TURKISH_CHARSET = 162;
inline constexpr TFontCharset VIETNAMESE_CHARSET = 163;
inline constexpr TFontCharset HEBREW_CHARSET = 177;
inline constexpr TFontCharset ARABIC_CHARSET = 178;
inline constexpr TFontCharset BALTIC_CHARSET = 186;
inline constexpr TFontCharset RUSSIAN_CHARSET = 204;
inline constexpr TFontCharset THAI_CHARSET = 222;
inline constexpr TFontCharset EASTEUROPE_CHARSET = 238;
inline constexpr TFontCharset OEM_CHARSET = 255;

// The attributes one character of the view carries. Size is in whole points.
struct TTextAttributes {
    TColor Color = clWindowText;
    QString Name;
    TFontCharset Charset = DEFAULT_CHARSET;
    int Size = 10;
    TFontStyles Style;
    TFontPitch Pitch = TFontPitch::fpDefault;

    friend bool operator==(const TTextAttributes&, const TTextAttributes&) = default;
};

// Which attribute a change touches; TAttributeField::All is a whole assignment.
enum class TAttributeField : std::uint8_t { Color, Name, Charset, Size, Style, Pitch, All };

// One change of attributes: the named field of Value is laid over the attributes changed
// (All: every field). The document, the view's insertion and default attributes and the
// view's set of fonts all apply changes through this one type.
struct TAttributeChange {
    TAttributeField Field = TAttributeField::All;
    TTextAttributes Value;
    // With this set, only characters of this colour change (Find Notes marks staff lines only).
    bool OnlyWhereColor = false;
    TColor WhereColor = clWindowText;

    void ApplyTo(TTextAttributes& target) const
    {
        if (OnlyWhereColor && target.Color != WhereColor)
            return;
        switch (Field) {
        case TAttributeField::Color:
            target.Color = Value.Color;
            break;
        case TAttributeField::Name:
            target.Name = Value.Name;
            break;
        case TAttributeField::Charset:
            target.Charset = Value.Charset;
            break;
        case TAttributeField::Size:
            target.Size = Value.Size;
            break;
        case TAttributeField::Style:
            target.Style = Value.Style;
            break;
        case TAttributeField::Pitch:
            target.Pitch = Value.Pitch;
            break;
        case TAttributeField::All:
            target = Value;
            break;
        }
    }
    bool TouchesFont() const { return Field != TAttributeField::Color; }
};
