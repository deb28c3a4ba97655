// File names and paths as they are shown: decoded, with their direction controls made visible.
#pragma once

#include <QByteArrayView>
#include <QString>

// A file name or path for display. Valid UTF-8 is decoded as UTF-8; other bytes by the
// locale's character set when it is a single-byte one (ISO-8859-7 under el_GR.ISO-8859-7),
// else as Windows-1252. Every byte shows as some character. The characters that steer the
// direction of text (U+202E and the other bidirectional controls) show as visible marks
// ("<U+202E>"), so a name cannot reorder what follows them: "\u202Etxt.exe" reads
// "<U+202E>txt.exe", not "exe.txt". Only the display changes; paths keep their bytes.
QString DisplayName(QByteArrayView bytes);

// The same with the character set for names that are not UTF-8 given by name (an iconv or
// ICU name such as "ISO-8859-7"); empty, or one not known, for Windows-1252.
QString DisplayName(QByteArrayView bytes, const QByteArray& legacyCharset);

// The single-byte character set of the locale's LC_CTYPE, or empty when it has none
// (UTF-8, another multibyte set, or plain ASCII).
QByteArray LocaleSingleByteCharset();

// Text from elsewhere (a volume label) with its bidirectional controls made visible.
QString ShowBidiControls(const QString& text);
