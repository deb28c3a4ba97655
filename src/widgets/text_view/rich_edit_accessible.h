// Accessibility of the text view: what screen readers see of it, through Qt's text interface.
#pragma once

#include "text_view/rich_edit_model.h"

#include <QAccessibleWidget>

// TRichEditAccessible shows a text view (a widget that is a TRichEditModel, which is all it
// uses of it) to assistive technologies as a read-only, multi-line text: its characters,
// caret and selection, the attributes of every character, and the geometry of each.
// Offsets are the view's character positions (UTF-16 units, each CR LF two); -1 stands for
// the end of the text and -2 for the caret, as the accessibility bridges use them. The user
// (and so a screen reader) may move the caret and select, never edit.
//
// A query that runs out of memory answers as one about nothing (an empty text, offsets of
// -1, an empty rectangle) instead of throwing into Qt's accessibility bridge.
//
// Every query costs time independent of the document's size, except those that ask for the
// whole text: a word, sentence or character is found in a window of the text around the
// offset (widened only while the item reaches the window's edge), a line through the
// document's line index, and an attribute run is bounded by the line and a window.
class TRichEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    TRichEditAccessible(QWidget* widget, TRichEditModel* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    // The scroll bars; the viewport is the text itself, not a child of it.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Selection: a single one, or none.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;

    int cursorPosition() const override;
    void setCursorPosition(int position) override;

    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;

    QRect characterRect(int offset) const override;  // in screen coordinates
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    // IAccessible2 text attributes ("font-family:\"Courier New\";font-size:10pt;...;
    // color:rgb(85,166,168);background-color:rgb(0,0,0);") of the character at offset, and
    // the run of equal attributes around it, within the character's line.
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TRichEditModel* View() const { return m_view; }
    TCharPos Resolve(int offset) const;   // -1 and -2 to real positions, the rest clamped
    TCharPos QueryPos(int offset) const;  // the same unclamped; -1 for an invalid offset
    // The answers, which may run out of memory; the public ones guard them.
    QString AttributesAt(int offset, int* startOffset, int* endOffset) const;
    QRect CharacterRect(int offset) const;
    int OffsetAtPoint(const QPoint& point) const;
    QList<QWidget*> Children() const;

    TRichEditModel* m_view;
};

// Registers the factory that gives every text view (a widget that is a TRichEditModel) its
// TRichEditAccessible. The view's constructor calls it; further calls do nothing.
void InstallRichEditAccessibility();
