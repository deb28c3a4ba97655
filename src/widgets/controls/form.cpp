// TForm: top-level windows with aligned controls, placement and the main-form rule.
#include "controls/form.h"

#include "platform/application.h"
#include "platform/window_system.h"
#include "controls/colour_map.h"
#include "controls/control.h"
#include "accessibility/control_accessible.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>

#include <algorithm>
#include <optional>

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window), m_layout(new TAlignLayout(this))
{
    SetColor(m_color);
    SetFont(m_font);
    setAcceptDrops(true);  // taken only while OnDropFile is set
    if (Application != nullptr && Application->MainForm() == nullptr)
        Application->SetMainForm(this);
    InstallControlAccessible<TForm, QAccessibleWidget, QAccessible::Window>();
}

TForm::~TForm()
{
    if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::SetColor(TColor color)
{
    m_color = color;
    // As a control's own colour, so that the controls with the parent colour report it.
    SetControlColor(this, color);
}

void TForm::SetBorderWidth(int width)
{
    m_borderWidth = std::max(0, width);
    setContentsMargins(m_borderWidth, m_borderWidth, m_borderWidth, m_borderWidth);
}

void TForm::SetFont(const TFont& font)
{
    m_font = font;
    setFont(font.ToQFont());
    if (!IsSystemColor(font.Color())) {
        const QColor text = ColorToQColor(font.Color());
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, text);
        pal.setColor(QPalette::ButtonText, text);
        pal.setColor(QPalette::Text, text);
        setPalette(pal);
    }
}

void TForm::SetWidth(int width)
{
    const int frame = frameGeometry().width() - this->width();
    SetClientSize(std::max(0, width - frame), height());
}

void TForm::SetHeight(int height)
{
    const int frame = frameGeometry().height() - this->height();
    SetClientSize(width(), std::max(0, height - frame));
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    move(left, top);
    SetWidth(width);
    SetHeight(height);
}

void TForm::SetClientSize(int width, int height)
{
    if (m_borderStyle == TFormBorderStyle::bsDialog)
        setFixedSize(width, height);
    else
        resize(width, height);
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    const bool wasVisible = isVisible();
    if (style == TFormBorderStyle::bsDialog) {
        // The dialog window type: no system-menu icon where the platform would show one.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setFixedSize(size());
    } else {
        setWindowFlags(Qt::Window);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (wasVisible)
        show();
}

void TForm::Show()
{
    if (!isVisible()) {
        const bool centre = !m_shownBefore && m_position == TPosition::poScreenCenter;
        if (centre) {
            // With the native window created, platforms that know their frame in advance
            // report it, and the centring uses the outer size.
            winId();
            CentreOnScreen();
        }
        const QSize outer = frameGeometry().size();
        show();
        // Others report the frame only once the window is shown; a window manager on X11
        // frames it later still, and the frame is centred once it is there.
        if (centre && frameGeometry().size() != outer)
            CentreOnScreen();
        if (centre)
            CentreFrameOnScreen(this);
    } else if (isMinimized()) {
        // A form the user minimised comes back as it was before.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    raise();
    activateWindow();
}

// Left = (screen width - outer width) / 2, top likewise, neither below the screen's edge.
void TForm::CentreOnScreen()
{
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
         area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

void TForm::SetTabOrder(std::initializer_list<QWidget*> order)
{
    m_tabOrder.assign(order.begin(), order.end());
    QWidget* previous = nullptr;
    for (QWidget* control : order) {
        if (previous != nullptr && control != nullptr)
            QWidget::setTabOrder(previous, control);
        if (control != nullptr)
            previous = control;
    }
}

void TForm::FocusFirstControl()
{
    if (focusWidget() != nullptr)
        return;
    for (const QPointer<QWidget>& control : m_tabOrder) {
        if (control && control->isEnabled() && IsControlVisible(control)
            && (control->focusPolicy() & Qt::TabFocus) != 0) {
            control->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

void TForm::showEvent(QShowEvent* event)
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        FocusFirstControl();
    }
    QWidget::showEvent(event);
}

void TForm::closeEvent(QCloseEvent* event)
{
    // A closed form is hidden, not destroyed: it lives until the application ends.
    event->accept();
    if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
}

// Enter that no focused control took presses the default button, as in a dialog.
bool TForm::ClickDefaultButton()
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->isDefault() && button->window() == this && button->isEnabled() && button->isVisible()) {
            button->click();
            return true;
        }
    }
    return false;
}

void TForm::SetFullScreen(bool fullScreen)
{
    if (fullScreen == isFullScreen())
        return;
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

void TForm::AddShortCut(const QString& keys, TNotifyEvent handler)
{
    // Application-wide, so the key also works from the modeless find dialog; Qt blocks it
    // while a modal box is up.
    auto* shortcut = new QShortcut(QKeySequence(keys, QKeySequence::PortableText), this);
    shortcut->setContext(Qt::ApplicationShortcut);
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, this,
                     [this, handler = std::move(handler)] { Fire(handler, this); });
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && ClickDefaultButton()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// The one local file a drag carries, as the path's exact bytes; nothing for any other drag.
std::optional<QByteArray> DroppedFile(const QMimeData* data)
{
    const QList<QUrl> urls = data != nullptr ? data->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    return QByteArray::fromPercentEncoding(urls.front().path(QUrl::FullyEncoded).toLatin1());
}

}  // namespace

void TForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (OnDropFile && DroppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void TForm::dropEvent(QDropEvent* event)
{
    const std::optional<QByteArray> path = OnDropFile ? DroppedFile(event->mimeData()) : std::nullopt;
    if (!path)
        return;
    event->acceptProposedAction();
    // The handler runs from a copy, as every event does: it may assign OnDropFile anew.
    Fire([handler = OnDropFile, path = *path](QObject* sender) { handler(sender, path); }, this);
}
