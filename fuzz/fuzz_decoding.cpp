// Fuzz target: decoding a line never crashes and never loses a byte.
#include "decoding.h"
#include "files/display_name.h"

#include <QStringDecoder>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr TFontCharset kCharsets[] = {ANSI_CHARSET,       DEFAULT_CHARSET,  GREEK_CHARSET, RUSSIAN_CHARSET,
                                      EASTEUROPE_CHARSET, HEBREW_CHARSET,   THAI_CHARSET,  MAC_CHARSET,
                                      OEM_CHARSET,        SHIFTJIS_CHARSET, GB2312_CHARSET};

bool SingleByte(TFontCharset charset)
{
    return charset != SHIFTJIS_CHARSET && charset != GB2312_CHARSET;
}

// Qt's own strict decoder as a second opinion on what is valid UTF-8.
bool QtSaysValid(std::string_view bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const TFontCharset charset = kCharsets[data[0] % std::size(kCharsets)];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    const bool valid = IsValidUtf8(bytes);
    if (valid != QtSaysValid(bytes))
        std::abort();
    if (IsAscii(bytes) && !valid)
        std::abort();

    std::u16string out = u"stale";
    DecodeLine(bytes, charset, out);
    const QString text = DecodeLine(bytes, charset);
    if (text != QString::fromStdU16String(out))
        std::abort();
    // The units counted without decoding are those decoded, and say invalid where it is.
    if (Utf8Units(bytes) != (valid ? out.size() : kNotUtf8) || (valid && Utf16Length(bytes) != out.size()))
        std::abort();
    if (valid) {
        // Valid UTF-8 comes back as its own bytes.
        if (text.toUtf8() != QByteArray(bytes.data(), qsizetype(bytes.size())))
            std::abort();
    } else if (SingleByte(charset) && out.size() != bytes.size()) {
        std::abort();  // a byte was dropped or merged
    } else if (out.empty() && !bytes.empty()) {
        std::abort();
    }
    (void)DisplayName(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return 0;
}
