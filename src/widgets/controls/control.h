// What every control of the forms offers over its Qt widget: bounds, alignment, visibility,
// enabling, colour and focus, named as the forms' handlers name them.
#pragma once

#include "controls/align_layout.h"
#include "colour.h"

#include <QWidget>

class QAbstractScrollArea;
class QKeyEvent;

// Colour of a control. A control with its own colour paints its background with it (the
// palette's Window role with autoFillBackground; never a style sheet, whose gradients the
// Fusion style would add). A control not given a colour sets no palette of its own, so
// Qt's palette propagation gives it the colour of the nearest parent that has one.
void SetControlColor(QWidget* control, TColor color);
// The control's own colour, or the inherited one; clBtnFace where no parent names one.
TColor ControlColor(const QWidget* control);

// What screen readers call a control that shows no caption of its own (buttons and radio
// buttons are named by their captions), and what they say of it: the widget's accessible
// name and description. Free functions, as SetAlign, so the text view takes them as well.
void SetAccessibleName(QWidget* control, const QString& name);
void SetAccessibleDescription(QWidget* control, const QString& description);

// The look of a list pane without a 3-D edge that takes its parent's colour (the folder tree
// and the file list): a flat border of one line in the window-text colour, and the
// background of the parent colour (the palette's Window role, which comes down from the
// parent) instead of the white of an edit field. The text keeps the window-text colour.
void SetFlatPane(QAbstractScrollArea* pane);

// The arrow-key rule of buttons and radio buttons: moves the focus to the next (forward) or
// previous control in tab order that has the same parent and can take the focus, wrapping
// around; disabled and hidden ones are passed over. Returns whether the focus moved.
bool FocusSibling(QWidget* current, bool forward);
// The arrow keys of that rule: Right and Down move forward, Left and Up back. True when the
// key was one of them (and taken).
bool HandleArrowKey(QWidget* current, QKeyEvent* event);

// The mix-in that gives a Qt widget class the control properties. Positions are relative to
// the parent widget.
template <class Base>
class TControl : public Base {
public:
    using Base::Base;

    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    void SetLeft(int left) { this->move(left, this->y()); }
    void SetTop(int top) { this->move(this->x(), top); }
    void SetWidth(int width) { this->resize(width, this->height()); }
    void SetHeight(int height) { this->resize(this->width(), height); }
    void SetBounds(int left, int top, int width, int height) { this->setGeometry(left, top, width, height); }

    TAlign Align() const { return GetAlign(this); }
    void SetAlign(TAlign align) { ::SetAlign(this, align); }

    bool Visible() const { return IsControlVisible(this); }
    void SetVisible(bool visible) { this->setVisible(visible); }
    void Show() { this->setVisible(true); }
    void Hide() { this->setVisible(false); }

    // The control's own setting; Qt's isEnabled() also says whether a parent is disabled.
    bool Enabled() const { return !this->testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool enabled) { this->setEnabled(enabled); }

    TColor Color() const { return ControlColor(this); }
    void SetColor(TColor color) { SetControlColor(this, color); }

    void SetFocus() { this->setFocus(Qt::OtherFocusReason); }
};
