// Turns the bytes of a line into characters: UTF-8 where the line is valid UTF-8, else the
// Windows code page of the character set the line is shown with.
#pragma once

#include "text_attributes.h"

#include <QByteArrayView>
#include <QString>

#include <array>

#include <string>
#include <string_view>

bool IsAscii(std::string_view bytes);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The code page used for a line that is not valid UTF-8 ("windows-1253" for Greek,
// "windows-1252" for the default and ANSI sets, and so on).
const char* CodePageName(TFontCharset charset);

// The characters that bytes 128 to 255 stand for, one character each, under the code page of
// the character set: what a byte of a line that is not UTF-8 shows as. A byte the page
// leaves undefined, or that it reads only as part of a longer sequence, shows as its
// Latin-1 character. Bytes below 128 are ASCII under every character set.
const std::array<char16_t, 128>& HighHalf(TFontCharset charset);

// Decodes bytes that are valid UTF-8 (see IsValidUtf8), replacing out.
// Utf16Length: the UTF-16 units they decode to (every byte that is not a continuation byte
// is one, and a four-byte sequence two), counted many bytes at a time.
std::size_t Utf16Length(std::string_view validUtf8);
// Both at once, for bytes not yet known to be valid: the UTF-16 units they decode to, or
// kNotUtf8 when they are not valid UTF-8. ASCII goes sixteen bytes at a time; only the
// sequences of high bytes are looked at one by one.
inline constexpr std::size_t kNotUtf8 = std::size_t(-1);
std::size_t Utf8Units(std::string_view bytes);
void DecodeUtf8(std::string_view bytes, std::u16string& out);

// Decodes one line, replacing out. Nothing is dropped: every byte becomes some character.
void DecodeLine(std::string_view bytes, TFontCharset charset, std::u16string& out);
QString DecodeLine(std::string_view bytes, TFontCharset charset);
