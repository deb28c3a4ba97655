// TButton: captions without accelerators, OnClick through the dispatch, Enter and arrows.
#include "button.h"

#include <QKeyEvent>

// Qt reads a single ampersand in a button's text as the mark of a shortcut letter and doesn't draw
// it. Doubling keeps it visible: "R&D" becomes "R&&D", which is drawn as "R&D".
QString EscapeMnemonic(const QString& caption)
{
    QString escaped = caption;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

TButton::TButton(QWidget* parent) : TControl<QPushButton>(parent)
{
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    resize(75, 25);
    connect(this, &QPushButton::clicked, this, [this] { Fire(OnClick, this); });
}

void TButton::SetCaption(const QString& caption)
{
    // Kept as given, since the button's own text holds the doubled ampersands.
    m_caption = caption;
    setText(EscapeMnemonic(caption));
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    // Enter and the arrows on the keypad carry KeypadModifier. Unless it is masked out they would
    // fail the NoModifier test below and go to Qt's handler.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Outside a dialog Qt's push button ignores Enter; the focused button takes it.
            click();
            event->accept();
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            FocusSibling(this, true);
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            FocusSibling(this, false);
            event->accept();
            return;
        default:
            break;
        }
    }
    QPushButton::keyPressEvent(event);
}
