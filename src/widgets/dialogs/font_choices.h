// What the font chooser offers for a face: its four styles, the scripts (character sets) it
// covers, its sizes, and the standard colours.
#pragma once

#include "colour.h"
#include "text_attributes.h"

#include <QFontDatabase>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The installed family a face name stands for: the family of that name, found regardless of
// case, or else the family the screen draws the name with (fontconfig maps "Courier New" to
// Liberation Mono, "MS Sans Serif" to DejaVu Sans).
QString ResolvedFamily(const QString& face);
// The installed family of exactly that name, ignoring case; empty when there is none (also
// for the names of fontconfig's generic aliases, which no installed font has).
QString InstalledFamily(const QString& face);
// A family's name without the foundry Qt adds when several foundries make it ("C059 [urw]"
// is "C059").
QString PlainFamilyName(const QString& family);
// The faces the chooser lists: the screen's font families by their plain names, once each,
// without private ones and without the names of fontconfig's generic aliases ("Monospace",
// "Sans Serif", "Serif").
QStringList ListedFamilies();

// One of the four styles the chooser offers, named as the face names it when the face has a
// style of that weight and slant ("Book", "Oblique"), else by the generic name.
struct TFaceStyle {
    bool Bold = false;
    bool Italic = false;
    QString Name;
};

// Regular, Italic, Bold, Bold Italic, in that order. A face's style strings are sorted into
// the four by weight and slant, never by their names, so "Book", "Roman" or "Medium" is the
// regular style; among styles of one slot the one nearest the slot's weight wins, then the
// shortest name ("Book" before "Condensed").
std::array<TFaceStyle, 4> FaceStyles(const QString& family);

// A character set as the chooser's script box offers it. WritingSystem is what the face must
// cover for the script to be listed; Any marks character sets that are never listed for a
// face and appear only as the font's own.
struct TScript {
    TFontCharset Charset = ANSI_CHARSET;
    QString Name;
    QFontDatabase::WritingSystem WritingSystem = QFontDatabase::Any;
    QString Sample;
};

// The script of a character set; an unknown number gets a name that shows it.
TScript ScriptOfCharset(TFontCharset charset);
// The scripts a family covers, in the chooser's order; Western at least.
std::vector<TScript> ScriptsOfFamily(const QString& family);

// The point sizes listed for a family: Qt's standard sizes for a scalable face, the face's
// own sizes for a bitmap face; only those from low to high.
QList<int> SizesOfFamily(const QString& family, int low, int high);

struct TNamedColour {
    TColor Color = clBlack;
    QString Name;
};

// The sixteen standard colours, black first and white last.
const std::array<TNamedColour, 16>& StandardColours();
// The index of a colour among the standard ones, if it is one.
std::optional<int> StandardColourIndex(TColor color);
// The name a colour that is not a standard one is listed under ("Automatic" for the
// window-text colour).
QString OtherColourName(TColor color);
