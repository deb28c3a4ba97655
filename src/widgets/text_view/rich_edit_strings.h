// The lines of the text view: appending lines, and reading them back.
#pragma once

#include "document.h"
#include "line_facts.h"
#include "text_view/rich_edit_model.h"

#include <QString>

#include <algorithm>
#include <string>
#include <string_view>

// The lines of a view. Count and Strings see the text as lines separated by breaks; a last
// line that is empty (the one after the final CR LF) is not counted, so a view holding
// "a" CR LF "b" CR LF has two lines and an emptied view none.
class TRichEditStrings {
public:
    // The document is taken from the view once (it is the view's own): a load asks for the
    // room left before every line.
    explicit TRichEditStrings(TRichEditModel& view) : m_view(view), m_document(view.Document()) {}
    TRichEditStrings(const TRichEditStrings&) = delete;
    TRichEditStrings& operator=(const TRichEditStrings&) = delete;

    // Appends the line and CR LF at the end of the text in one insertion, with the insertion
    // attributes that stand there; throws EOutOfResources when the view did not take it all.
    void Add(const QString& line);
    // The same for bytes: kept as bytes, one character each, unless they are valid UTF-8
    // beyond ASCII, which is read as UTF-8.
    void Add(std::string_view bytes);
    // The same for a line as the reader gives it, with what its bytes hold already found. A
    // line of ASCII goes straight to the view (a load's every line passes here). A part of an
    // open line (ASCII, as the reader gives no other) goes in without the break: the line's
    // last part brings it.
    void Add(const TLine& line)
    {
        if (line.Open)
            m_view.AppendBytesOfLine(line.Bytes, line.Facts);
        else if (!line.Facts.High)
            m_view.AppendBytesLine(line.Bytes, &line.Facts);
        else
            AddHigh(line);
    }

    // Plain lines from the reader (TLineReader::ReadPlainLines), no more than the room left.
    void Add(const TPlainLines& lines) { m_view.AppendPlainLines(lines); }

    // The most bytes a line can have and still be taken whole, break included: the room
    // left, three bytes for every character (a UTF-8 line takes at least one character for
    // every three bytes, a line of bytes one for each).
    std::size_t Room() const
    {
        return std::size_t(std::max<TCharPos>(0, m_view.Capacity() - m_document.Length()));
    }
    std::size_t LongestLine() const
    {
        const TCharPos room = std::max<TCharPos>(0, m_view.Capacity() - m_document.Length());
        return std::size_t(room) * 3;
    }

    // Appends in a row, as a load makes them: each Add does what it does alone, but the
    // view's repaint and what accessibility is told are settled once, at the last EndUpdate
    // (TUpdate pairs them). Nothing can observe the difference: both are settled before
    // control returns to the event loop.
    void BeginUpdate() { m_view.BeginUpdate(); }
    void EndUpdate() { m_view.EndUpdate(); }
    class TUpdate {
    public:
        explicit TUpdate(TRichEditStrings& lines) : m_lines(lines) { m_lines.BeginUpdate(); }
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;
        ~TUpdate();

    private:
        TRichEditStrings& m_lines;
    };

    TLineNo Count() const;
    QString Strings(TLineNo index) const;  // throws std::out_of_range outside [0, Count())

private:
    void AddHigh(const TLine& line);  // bytes above 127

    TRichEditModel& m_view;
    const TDocument& m_document;
    std::u16string m_decoded;  // reused for every decoded line
};
