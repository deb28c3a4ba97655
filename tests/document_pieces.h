// Builds a document from a list of pieces, each appended in the form its prefix names, for
// tests that read the same text through every way of storing it.
#pragma once

#include "document.h"

#include <QString>

// A piece is "kind:text". Kinds: u (UTF-16 text), l (UTF-16 line), 8 and 8l (UTF-8 text
// and line), L (UTF-8 lines, each break made CR LF), b and B (bytes and a line of bytes,
// the text as Latin-1). Returns the text the piece adds to the document.
inline QString AppendPiece(TDocument& document, const QString& piece, const TTextAttributes& attributes)
{
    const qsizetype colon = piece.indexOf(':');
    const QString kind = piece.left(colon);
    const QString rest = piece.mid(colon + 1);
    const std::string utf8 = rest.toUtf8().toStdString();
    const std::string latin1 = rest.toLatin1().toStdString();
    const QString lines = QString(rest).replace("\r\n", "\n").replace("\n", "\r\n");
    if (kind == "u")
        document.Append(rest.toStdU16String(), attributes);
    else if (kind == "l")
        document.AppendLine(rest.toStdU16String(), attributes);
    else if (kind == "8" || kind == "8l")
        document.AppendUtf8(utf8, kind == "8l", attributes);
    else if (kind == "L")
        document.AppendUtf8Lines(utf8, std::size_t(lines.size()), attributes);
    else if (kind == "b")
        document.AppendBytes(latin1, attributes);
    else
        document.AppendBytesLine(latin1, attributes);
    if (kind == "L")
        return lines;
    return kind == "l" || kind == "8l" || kind == "B" ? rest + "\r\n" : rest;
}
