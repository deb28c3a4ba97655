// Text attributes as the accessibility bridges read them, in IAccessible2's notation.
#include "text_view/rich_edit_attribute_text.h"

#include <QStringList>

namespace {

// Builds one string of key:value; pairs from a character's attributes, in a fixed order from font
// to colours. FormatAttributes appends each pair through one small lambda, while the helpers turn
// a colour or a family name into its value text. Nothing is kept between calls.
QString Rgb(const QColor& colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// A font family as IAccessible2 writes it: quoted, with its separators escaped.
QString QuotedFamily(QString family)
{
    // The backslash must come first: the later passes insert backslashes of their own, which it
    // would double. So A:B becomes A\:B, and A\B becomes A\\B.
    for (const QChar c : {u'\\', u':', u',', u'=', u';', u'"'})
        family.replace(c, QStringLiteral("\\") + c);
    return u'"' + family + u'"';
}

}  // namespace

QString FormatAttributes(const TTextAttributes& a, const QColor& foreground, const QColor& background,
                         const QString& family)
{
    const bool underline = a.Style.Contains(TFontStyle::fsUnderline);
    const bool strikeOut = a.Style.Contains(TFontStyle::fsStrikeOut);
    QStringList decoration;
    if (underline)
        decoration << QStringLiteral("underline");
    if (strikeOut)
        decoration << QStringLiteral("line-through");
    QString result;
    // Values go in unescaped, so a free-form one such as the family must be escaped before it gets
    // here.
    const auto add = [&result](const char* key, const QString& value) {
        result += QLatin1StringView(key) + u':' + value + u';';
    };
    if (!family.isEmpty())
        add("font-family", QuotedFamily(family));
    add("font-size", QStringLiteral("%1pt").arg(a.Size));
    add("font-weight", a.Style.Contains(TFontStyle::fsBold) ? QStringLiteral("bold") : QStringLiteral("normal"));
    add("font-style", a.Style.Contains(TFontStyle::fsItalic) ? QStringLiteral("italic") : QStringLiteral("normal"));
    // With both styles set the value is "underline line-through"; with neither it is "none", so
    // the key is present either way.
    add("text-decoration", decoration.isEmpty() ? QStringLiteral("none") : decoration.join(u' '));
    if (underline) {  // the names the accessibility bridges translate
        add("text-underline-style", QStringLiteral("solid"));
        add("text-underline-type", QStringLiteral("single"));
    }
    if (strikeOut)
        add("text-line-through-type", QStringLiteral("single"));
    add("color", Rgb(foreground));
    add("background-color", Rgb(background));
    return result;
}
