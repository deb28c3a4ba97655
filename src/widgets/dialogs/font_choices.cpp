// The font chooser's lists: styles, scripts and sizes of a face, and the standard colours.
#include "dialogs/font_choices.h"

#include <QFont>
#include <QFontInfo>
#include <QRawFont>

#include <algorithm>
#include <cstdlib>

namespace {

using WS = QFontDatabase::WritingSystem;

// Each script's sample starts with the Latin letters the face shows in every script and
// goes on with letters of the script itself.
const std::array<TScript, 17> kScripts{{
    {ANSI_CHARSET, QStringLiteral("Western"), WS::Latin, QStringLiteral("AaBbYyZz")},
    {GREEK_CHARSET, QStringLiteral("Greek"), WS::Greek, QStringLiteral("AaBb\u0391\u03b1\u0392\u03b2")},
    {TURKISH_CHARSET, QStringLiteral("Turkish"), WS::Latin, QStringLiteral("AaBb\u011e\u011f\u015e\u015f")},
    {BALTIC_CHARSET, QStringLiteral("Baltic"), WS::Latin, QStringLiteral("AaBb\u0100\u0101\u0136\u0137")},
    {EASTEUROPE_CHARSET, QStringLiteral("Central European"), WS::Latin,
     QStringLiteral("AaBb\u00c1\u00e1\u0150\u0151")},
    {RUSSIAN_CHARSET, QStringLiteral("Cyrillic"), WS::Cyrillic, QStringLiteral("AaBb\u0411\u0431\u0424\u0444")},
    {HEBREW_CHARSET, QStringLiteral("Hebrew"), WS::Hebrew, QStringLiteral("AaBb \u05d0\u05d1\u05d2\u05d3")},
    {ARABIC_CHARSET, QStringLiteral("Arabic"), WS::Arabic, QStringLiteral("AaBb \u0627\u0628\u062a\u062b")},
    {VIETNAMESE_CHARSET, QStringLiteral("Vietnamese"), WS::Vietnamese,
     QStringLiteral("AaBb\u01a0\u01a1\u01af\u01b0")},
    {THAI_CHARSET, QStringLiteral("Thai"), WS::Thai, QStringLiteral("AaBb \u0e01\u0e02\u0e04\u0e07")},
    {SHIFTJIS_CHARSET, QStringLiteral("Japanese"), WS::Japanese,
     QStringLiteral("Aa \u3042\u3044\u30a2\u30a4\u4e9c\u5b87")},
    {HANGEUL_CHARSET, QStringLiteral("Korean"), WS::Korean, QStringLiteral("AaBb \uac00\ub098\ub2e4")},
    {JOHAB_CHARSET, QStringLiteral("Korean (Johab)"), WS::Korean, QStringLiteral("AaBb \uac00\ub098\ub2e4")},
    {GB2312_CHARSET, QStringLiteral("Chinese (GB2312)"), WS::SimplifiedChinese,
     QStringLiteral("AaBb \u4e2d\u6587\u5b57\u4f53")},
    {CHINESEBIG5_CHARSET, QStringLiteral("Chinese (Big5)"), WS::TraditionalChinese,
     QStringLiteral("AaBb \u4e2d\u6587\u5b57\u9ad4")},
    {SYMBOL_CHARSET, QStringLiteral("Symbol"), WS::Symbol, QStringLiteral("AaBbYyZz")},
    // The DOS code page is Latin letters and box-drawing characters; whether a face has the
    // latter is read from its character map (OemCovered), as fontconfig does not say.
    {OEM_CHARSET, QStringLiteral("OEM/DOS"), WS::Latin, QStringLiteral("AaBb\u2500\u2502\u2550\u2591")},
}};

// Character sets a face never offers; they appear only as the font's own.
const std::array<TScript, 2> kUnlisted{{
    {DEFAULT_CHARSET, QStringLiteral("Default"), WS::Any, QStringLiteral("AaBbYyZz")},
    {MAC_CHARSET, QStringLiteral("Mac"), WS::Any, QStringLiteral("AaBbYyZz")},
}};

// The font has to contain all four box-drawing and shade characters, the same four that the
// OEM/DOS sample shows. One missing character, or a family for which no valid raw font can be
// made, means not covered.
bool OemCovered(const QString& family)
{
    const QRawFont raw = QRawFont::fromFont(QFont(family));
    if (!raw.isValid())
        return false;
    for (char32_t c : {U'\u2500', U'\u2502', U'\u2550', U'\u2591'})
        if (!raw.supportsCharacter(uint(c)))
            return false;
    return true;
}

// QFontDatabase::italic() is true only for italic proper; an oblique style ("Oblique",
// "Bold Oblique" of DejaVu) counts as slanted too.
bool Slanted(const QString& family, const QString& style)
{
    // The point size of 12 only serves to build a font; nothing but its slant is read.
    return QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal;
}

// Qt's fontconfig database registers fontconfig's generic aliases under these names; they
// stand for whatever font fontconfig picks, not for an installed face.
bool IsGenericAlias(const QString& family)
{
    // The comparison is exact and case-sensitive, which suits its callers: they pass names as
    // QFontDatabase spells them, not names a user typed.
    return family == QLatin1String("Monospace") || family == QLatin1String("Sans Serif")
        || family == QLatin1String("Serif");
}

}  // namespace

QString PlainFamilyName(const QString& family)
{
    // Qt writes "C059 [urw]" when several foundries make a family of that name.
    if (family.endsWith(u']')) {
        // For "C059 [urw]" the last " [" is at index 4, so the first four characters, "C059", are
        // returned.
        const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
        // Index 0 is refused as well as -1, so a name that consists of nothing but a bracketed
        // part is kept whole instead of becoming empty.
        if (open > 0)
            return family.left(open);
    }
    return family;
}

QString InstalledFamily(const QString& face)
{
    const QString trimmed = face.trimmed();
    if (trimmed.isEmpty())
        return {};
    for (const QString& family : QFontDatabase::families()) {
        if (IsGenericAlias(family))
            continue;
        // Either form of the name matches, so "c059" and "c059 [urw]" both give "C059". The result
        // has the database's spelling, not the caller's, and no longer tells which foundry
        // matched; the first match in database order ends the search.
        const QString plain = PlainFamilyName(family);
        if (plain.compare(trimmed, Qt::CaseInsensitive) == 0 || family.compare(trimmed, Qt::CaseInsensitive) == 0)
            return plain;
    }
    return {};
}

QString ResolvedFamily(const QString& face)
{
    const QString installed = InstalledFamily(face);
    if (!installed.isEmpty())
        return installed;
    // A blank face ends up here too, because InstalledFamily returns an empty string for it.
    // QFontInfo reports the family actually used for drawing, which may have a quite different
    // name.
    return QFontInfo(QFont(face.trimmed())).family();
}

QStringList ListedFamilies()
{
    QStringList families;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family) || IsGenericAlias(family))
            continue;
        families.append(PlainFamilyName(family));
    }
    // Cutting off the foundry can make entries equal: two foundries' versions of C059 both become
    // "C059". The first of them stays, so the database's order is kept.
    families.removeDuplicates();
    return families;
}

std::array<TFaceStyle, 4> FaceStyles(const QString& family)
{
    // The order of this table is tied to the slot number computed below: 2 for bold plus 1 for
    // italic. The names are fallbacks that stay wherever the face has no style for the slot.
    std::array<TFaceStyle, 4> result{{{false, false, QStringLiteral("Regular")},
                                      {false, true, QStringLiteral("Italic")},
                                      {true, false, QStringLiteral("Bold")},
                                      {true, true, QStringLiteral("Bold Italic")}}};
    std::array<int, 4> bestDistance{};
    // Distances are never negative, so -1 can mark a slot that no style has taken yet.
    bestDistance.fill(-1);
    for (const QString& style : QFontDatabase::styles(family)) {
        if (style.isEmpty())
            continue;
        const int weight = QFontDatabase::weight(family, style);
        // Qt's DemiBold is 600, Normal 400 and Bold 700. A Medium of 500 is therefore regular at
        // distance 100 and loses to a 400 style at distance 0; a 600 style is bold at distance 100
        // and loses to a 700 one.
        const bool bold = weight >= QFont::DemiBold;
        const bool italic = Slanted(family, style);
        const int slot = (bold ? 2 : 0) + (italic ? 1 : 0);
        const int distance = std::abs(weight - (bold ? int(QFont::Bold) : int(QFont::Normal)));
        // The first style found takes its slot whatever its weight, so the length test only ever
        // compares names from the face, never the generic fallback. With equal distance and equal
        // length the earlier style stays.
        const bool better = bestDistance[slot] < 0 || distance < bestDistance[slot]
            || (distance == bestDistance[slot] && style.size() < result[slot].Name.size());
        if (better) {
            bestDistance[slot] = distance;
            result[slot].Name = style;
        }
    }
    return result;
}

TScript ScriptOfCharset(TFontCharset charset)
{
    for (const TScript& script : kScripts)
        if (script.Charset == charset)
            return script;
    for (const TScript& script : kUnlisted)
        if (script.Charset == charset)
            return script;
    // An unknown number still yields a usable entry, with a plain Latin sample.
    return {charset, QStringLiteral("Character set %1").arg(charset), WS::Any, QStringLiteral("AaBbYyZz")};
}

std::vector<TScript> ScriptsOfFamily(const QString& family)
{
    const QList<WS> covered = QFontDatabase::writingSystems(family);
    std::vector<TScript> scripts;
    // Several scripts share one writing system: a family with Latin gets Western, Turkish, Baltic
    // and Central European together. Only OEM/DOS needs a further check, and testing the charset
    // first keeps that font loading to a single entry.
    for (const TScript& script : kScripts) {
        if (!covered.contains(script.WritingSystem))
            continue;
        if (script.Charset == OEM_CHARSET && !OemCovered(family))
            continue;
        scripts.push_back(script);
    }
    // Callers can rely on at least one entry. Western must stay first in kScripts for this
    // fallback to hold.
    if (scripts.empty())
        scripts.push_back(kScripts.front());
    return scripts;
}

QList<int> SizesOfFamily(const QString& family, int low, int high)
{
    QList<int> all = QFontDatabase::standardSizes();
    if (!QFontDatabase::isSmoothlyScalable(family)) {
        // A bitmap face that reports no sizes keeps the standard list.
        const QList<int> own = QFontDatabase::pointSizes(family);
        if (!own.isEmpty())
            all = own;
    }
    QList<int> sizes;
    // Both limits are inclusive. The result can be empty, for instance when a bitmap face has only
    // 10 and 12 and low is 14.
    for (int size : all)
        if (size >= low && size <= high)
            sizes.append(size);
    return sizes;
}

const std::array<TNamedColour, 16>& StandardColours()
{
    // Built once, on the first call, so the returned reference stays valid. Positions in this
    // table are what StandardColourIndex returns, so reordering it changes those indices.
    static const std::array<TNamedColour, 16> colours{{
        {RGB(0, 0, 0), QStringLiteral("Black")},
        {RGB(128, 0, 0), QStringLiteral("Maroon")},
        {RGB(0, 128, 0), QStringLiteral("Green")},
        {RGB(128, 128, 0), QStringLiteral("Olive")},
        {RGB(0, 0, 128), QStringLiteral("Navy")},
        {RGB(128, 0, 128), QStringLiteral("Purple")},
        {RGB(0, 128, 128), QStringLiteral("Teal")},
        {RGB(128, 128, 128), QStringLiteral("Gray")},
        {RGB(192, 192, 192), QStringLiteral("Silver")},
        {RGB(255, 0, 0), QStringLiteral("Red")},
        {RGB(0, 255, 0), QStringLiteral("Lime")},
        {RGB(255, 255, 0), QStringLiteral("Yellow")},
        {RGB(0, 0, 255), QStringLiteral("Blue")},
        {RGB(255, 0, 255), QStringLiteral("Fuchsia")},
        {RGB(0, 255, 255), QStringLiteral("Aqua")},
        {RGB(255, 255, 255), QStringLiteral("White")},
    }};
    return colours;
}

std::optional<int> StandardColourIndex(TColor color)
{
    const auto& colours = StandardColours();
    for (std::size_t i = 0; i < colours.size(); ++i)
        if (colours[i].Color == color)
            return int(i);
    return std::nullopt;
}

QString OtherColourName(TColor color)
{
    // This test comes before the general one for system colours, which would otherwise give the
    // window-text colour the less specific name.
    if (color == clWindowText)
        return QStringLiteral("Automatic");
    if (IsSystemColor(color))
        return QStringLiteral("System colour");
    // Standard colours are not recognised here: black as RGB(0, 0, 0) would come back as "Custom".
    // StandardColourIndex has to be asked first.
    return QStringLiteral("Custom");
}
