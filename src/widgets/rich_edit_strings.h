// The lines of the text view: appending lines, and reading them back.
#pragma once

#include "document.h"
#include "line_facts.h"
#include "rich_edit_model.h"

#include <QString>

#include <string>
#include <string_view>

// The lines of a view. Count and Strings see the text as lines separated by breaks; a last
// line that is empty (the one after the final CR LF) is not counted, so a view holding
// "a" CR LF "b" CR LF has two lines and an emptied view none.
class TRichEditStrings {
public:
    explicit TRichEditStrings(TRichEditModel& view) : m_view(view) {}
    TRichEditStrings(const TRichEditStrings&) = delete;
    TRichEditStrings& operator=(const TRichEditStrings&) = delete;

    // Appends the line and CR LF at the end of the text in one insertion, with the insertion
    // attributes that stand there; throws EOutOfResources when the view did not take it all.
    void Add(const QString& line);
    // The same for bytes: kept as bytes, one character each, unless they are valid UTF-8
    // beyond ASCII, which is decoded.
    void Add(std::string_view bytes);
    // The same, with the facts of the bytes (ScanLine) already found.
    void Add(std::string_view bytes, const TLineFacts& facts);

    // The most bytes a line can have and still be taken whole, break included: the room
    // left, three bytes for every character (a UTF-8 line takes at least one character for
    // every three bytes, a line of bytes one for each).
    std::size_t LongestLine() const;

    TLineNo Count() const;
    QString Strings(TLineNo index) const;  // throws std::out_of_range outside [0, Count())

private:
    TRichEditModel& m_view;
    std::u16string m_decoded;  // reused for every decoded line
};
