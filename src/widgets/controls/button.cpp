// TButton: captions without accelerators, OnClick through the dispatch, Enter and arrows.
#include "controls/button.h"

#include "controls/focus_rect.h"

#include <QKeyEvent>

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
    InstallFocusRect(this);
    connect(this, &QPushButton::clicked, this, [this] { Fire(OnClick, this); });
}

void TButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    setText(EscapeMnemonic(caption));
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && modifiers == Qt::NoModifier) {
        // Outside a dialog Qt's push button ignores Enter; the focused button takes it.
        click();
        event->accept();
        return;
    }
    if (!HandleArrowKey(this, event))
        QPushButton::keyPressEvent(event);
}
