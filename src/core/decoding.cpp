// Decoding lines: ASCII fast path, strict UTF-8, and the Windows code pages through Qt's
// (ICU-backed) string decoders.
#include "decoding.h"

#include "utf16.h"

#include <QStringDecoder>

#include <array>
#include <bit>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The length of the UTF-8 sequence that starts at bytes[i], or 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    const std::size_t left = bytes.size() - i;
    const auto trail = [&](std::size_t k) { return k < left && (byte(i + k) & 0xC0) == 0x80; };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return trail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!trail(1) || !trail(2))
            return 0;
        const unsigned char second = byte(i + 1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
            return 0;  // overlong, or a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!trail(1) || !trail(2) || !trail(3))
            return 0;
        const unsigned char second = byte(i + 1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return 0;  // overlong, or above U+10FFFF
        return 4;
    }
    return 0;
}

// The number of bytes from i on that are ASCII, up to the first that is not (or the end),
// sixteen at a time; at least the ASCII bytes of whole blocks, the rest one by one.
inline std::size_t AsciiRun(std::string_view bytes, std::size_t i)
{
    const std::size_t start = i;
#ifdef __SSE2__
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const auto high = unsigned(_mm_movemask_epi8(block));
        if (high != 0)
            return i + std::size_t(std::countr_zero(high)) - start;
    }
#endif
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i - start;
}

void AppendUtf8(std::string_view bytes, std::u16string& out)
{
    // Never more units than bytes: the room is made once and what is not used is cut off.
    const std::size_t base = out.size();
    out.resize(base + bytes.size());
    char16_t* write = out.data() + base;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t ascii = AsciiRun(bytes, i);
        for (std::size_t k = 0; k < ascii; ++k)
            write[k] = char16_t(static_cast<unsigned char>(bytes[i + k]));
        write += ascii;
        i += ascii;
        if (i == bytes.size())
            break;
        const auto b = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(bytes[i + k])); };
        const std::size_t length = Utf8SequenceLength(bytes, i);
        char32_t code = 0;
        switch (length) {
        case 2:
            code = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
            break;
        case 3:
            code = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
            break;
        case 4:
            code = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
            break;
        default:
            code = 0xFFFD;
            break;  // callers validate first; never reached for them
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            *write++ = char16_t(0xD800 + (code >> 10));
            *write++ = char16_t(0xDC00 + (code & 0x3FF));
        } else {
            *write++ = char16_t(code);
        }
        i += length == 0 ? 1 : length;
    }
    out.resize(std::size_t(write - out.data()));
}

// One decoder per code page, made on first use: building an ICU converter is not cheap.
QStringDecoder& DecoderFor(TFontCharset charset)
{
    static std::array<std::unique_ptr<QStringDecoder>, 256> decoders;
    auto& decoder = decoders[charset];
    if (!decoder) {
        decoder = std::make_unique<QStringDecoder>(CodePageName(charset), QStringConverter::Flag::Stateless);
        if (!decoder->isValid())
            decoder = std::make_unique<QStringDecoder>("windows-1252", QStringConverter::Flag::Stateless);
        if (!decoder->isValid())
            decoder = std::make_unique<QStringDecoder>(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
    }
    return *decoder;
}

bool IsSingleByteCharset(TFontCharset charset)
{
    switch (charset) {
    case SHIFTJIS_CHARSET:
    case HANGEUL_CHARSET:
    case JOHAB_CHARSET:
    case GB2312_CHARSET:
    case CHINESEBIG5_CHARSET:
        return false;
    default:
        return true;
    }
}

void AppendCodePage(std::string_view bytes, TFontCharset charset, std::u16string& out)
{
    QStringDecoder& decoder = DecoderFor(charset);
    QString text;
    if (IsSingleByteCharset(charset)) {
        text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    } else {
        // A lead byte cut off at the end of the line would vanish silently in the converter;
        // a control character after it makes the converter show it, and is removed again.
        QByteArray padded(bytes.data(), qsizetype(bytes.size()));
        padded.append('\x01');
        text = decoder.decode(padded);
        if (text.endsWith(QChar(1)))
            text.chop(1);
    }
    if (IsSingleByteCharset(charset) && std::size_t(text.size()) != bytes.size()) {
        // A converter that merged or dropped bytes would hide part of the file: show every
        // byte instead, as Windows-1252 does for the whole range (its five holes as C1
        // controls, which Latin-1 gives).
        QStringDecoder latin1(QStringConverter::Latin1);
        const QString fallback = latin1.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        Append(out, fallback);
        return;
    }
    const std::size_t base = out.size();
    Append(out, text);
    // The OEM page as ICU has it trades some control characters for pictures (0x1A shows
    // as 0x1C); below 0x80 every page the program uses is ASCII, so those bytes stay
    // themselves. A byte the page leaves undefined (0xD2 and 0xFF of Windows-1253) comes
    // back as a replacement mark: it shows as its Latin-1 character instead, as the page's
    // other holes already do.
    if (IsSingleByteCharset(charset)) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte < 0x80 || out[base + i] == u'\uFFFD')
                out[base + i] = char16_t(byte);
        }
    }
}

}  // namespace

const std::array<char16_t, 128>& HighHalf(TFontCharset charset)
{
    static std::array<std::unique_ptr<std::array<char16_t, 128>>, 256> tables;
    auto& table = tables[charset];
    if (!table) {
        auto made = std::make_unique<std::array<char16_t, 128>>();
        QStringDecoder& decoder = DecoderFor(charset);
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char single = char(byte);
            const QString text = decoder.decode(QByteArrayView(&single, 1));
            const bool one = text.size() == 1 && text[0] != QChar(0xFFFD);
            (*made)[std::size_t(byte - 0x80)] = one ? char16_t(text[0].unicode()) : char16_t(byte);
        }
        table = std::move(made);
    }
    return *table;
}

void DecodeUtf8(std::string_view bytes, std::u16string& out)
{
    out.clear();
    AppendUtf8(bytes, out);
}

// Every line of a load passes here: a reduction the compiler vectorises.
std::size_t Utf16Length(std::string_view validUtf8)
{
    const char* data = validUtf8.data();
    const std::size_t n = validUtf8.size();
    std::size_t units = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Per block, as signed bytes: continuation bytes (0x80..0xBF) lie below -64, and the
    // leads of four-byte sequences (0xF0..0xF4) are the negative ones above -17.
    const __m128i belowTrail = _mm_set1_epi8(-64);
    const __m128i belowFour = _mm_set1_epi8(-17);
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const auto trail = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(belowTrail, b)));
        const auto four = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(b, belowFour))) & unsigned(_mm_movemask_epi8(b));
        units += std::size_t(16 - std::popcount(trail) + std::popcount(four));
    }
#endif
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        units += (b & 0xC0) != 0x80 ? 1 : 0;
        units += b >= 0xF0 ? 1 : 0;
    }
    return units;
}

std::size_t Utf8Units(std::string_view bytes)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t ascii = AsciiRun(bytes, i);
        units += ascii;
        i += ascii;
        if (i == bytes.size())
            break;
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0)
            return kNotUtf8;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

bool IsAscii(std::string_view bytes)
{
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
#ifdef __SSE2__
    // A long line is asked about a megabyte at a time: 64 bytes a step, one test each.
    for (; i + 64 <= size; i += 64) {
        const auto load = [&](std::size_t at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        };
        const __m128i any = _mm_or_si128(_mm_or_si128(load(i), load(i + 16)),
                                         _mm_or_si128(load(i + 32), load(i + 48)));
        if (_mm_movemask_epi8(any) != 0)
            return false;
    }
    for (; i + 16 <= size; i += 16) {
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i))) != 0)
            return false;
    }
#endif
    unsigned char any = 0;
    for (; i < size; ++i)
        any |= static_cast<unsigned char>(data[i]);
    return any < 0x80;
}

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        i += AsciiRun(bytes, i);
        if (i == bytes.size())
            break;
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

const char* CodePageName(TFontCharset charset)
{
    switch (charset) {
    case GREEK_CHARSET:
        return "windows-1253";
    case TURKISH_CHARSET:
        return "windows-1254";
    case HEBREW_CHARSET:
        return "windows-1255";
    case ARABIC_CHARSET:
        return "windows-1256";
    case BALTIC_CHARSET:
        return "windows-1257";
    case VIETNAMESE_CHARSET:
        return "windows-1258";
    case RUSSIAN_CHARSET:
        return "windows-1251";
    case EASTEUROPE_CHARSET:
        return "windows-1250";
    case THAI_CHARSET:
        return "windows-874";
    case SHIFTJIS_CHARSET:
        return "Shift_JIS";
    case HANGEUL_CHARSET:
        return "windows-949";
    case JOHAB_CHARSET:
        return "windows-949";
    case GB2312_CHARSET:
        return "GBK";
    case CHINESEBIG5_CHARSET:
        return "Big5";
    case MAC_CHARSET:
        return "macintosh";
    case OEM_CHARSET:
        return "IBM437";
    default:
        return "windows-1252";
    }
}

void DecodeLine(std::string_view bytes, TFontCharset charset, std::u16string& out)
{
    out.clear();
    if (IsAscii(bytes)) {
        out.resize(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            out[i] = char16_t(static_cast<unsigned char>(bytes[i]));
        return;
    }
    if (IsValidUtf8(bytes))
        AppendUtf8(bytes, out);
    else
        AppendCodePage(bytes, charset, out);
}

QString DecodeLine(std::string_view bytes, TFontCharset charset)
{
    std::u16string out;
    DecodeLine(bytes, charset, out);
    return ToQString(out);
}
