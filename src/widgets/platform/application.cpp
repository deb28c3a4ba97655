// The application object: message box, error report, handler dispatch and message loop.
#include "platform/application.h"

#include "platform/busy_cursor.h"
#include "platform/window_system.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <malloc.h>
#include <memory>
#include <new>

TApplication* Application = nullptr;

namespace {

// Qt's raster painting splits large fills over the global thread pool and waits for the
// parts. A pool thread that cannot be created (the address space taken by a big document
// under a limit) leaves its part undone and the window waiting for ever. So the pool's
// threads are made once, here, before any document takes the memory, and kept: the pool
// never needs to create one again, and parts beyond them wait in its queue instead.
void StartPaintingThreads()
{
    constexpr int kMostThreads = 4;
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->expiryTimeout() < 0)
        return;  // done already
#ifdef __GLIBC__
    // Each thread that allocates would get a malloc arena of its own, 64 MB of address
    // space apiece: under a limit that is room a document needs more.
    ::mallopt(M_ARENA_MAX, 1);
#endif
    const int count = std::clamp(QThread::idealThreadCount(), 1, kMostThreads);
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(count);
    pool->setStackSize(1 << 20);
    // Each task holds its thread until all have started, so that count threads exist.
    auto started = std::make_shared<QSemaphore>();
    auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([started, go] {
            started->release();
            go->acquire();
        });
    }
    started->tryAcquire(count, 5000);
    go->release(count);
}

}  // namespace

TApplication::TApplication() : m_previous(Application)
{
    Application = this;
    StartPaintingThreads();
    // Only the main form ends the program, not the closing of the last visible window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    if (Application == this)
        Application = m_previous;
}

void TApplication::SetIcon(const QIcon& icon)
{
    m_icon = icon;
    QApplication::setWindowIcon(icon);
}

void TApplication::SetArguments(int argc, char* argv[])
{
    m_arguments.clear();
    // A shell hands over "" as an empty argument; it adds no argument, so a "" typed
    // before a path changes nothing.
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || argv[i][0] != '\0')
            m_arguments.emplace_back(argv[i]);
    }
}

QByteArray TApplication::ParamStr(int index) const
{
    if (index < 0 || index >= int(m_arguments.size()))
        return {};
    return m_arguments[std::size_t(index)];
}

QWidget* TApplication::MainForm() const
{
    return m_mainForm.data();
}

void TApplication::SetMainForm(QWidget* form)
{
    m_mainForm = form;
    if (form != nullptr)
        form->setWindowIconText(m_title);
}

void TApplication::SetTitle(const QString& title)
{
    m_title = title;
    // The main form's icon name is what the task bar's button shows.
    if (m_mainForm != nullptr)
        m_mainForm->setWindowIconText(title);
}

// --- The message box -------------------------------------------------------------------

namespace {

QString ExpandTabs(const QString& line, const QFontMetrics& metrics)
{
    if (!line.contains(u'\t'))
        return line;
    const int stop = std::max(1, 8 * metrics.averageCharWidth());
    QString result;
    for (QChar c : line) {
        if (c != u'\t') {
            result += c;
            continue;
        }
        const int next = (metrics.horizontalAdvance(result) / stop + 1) * stop;
        do
            result += u' ';
        while (metrics.horizontalAdvance(result) < next);
    }
    return result;
}

// The longest prefix of word (at least one whole character) no wider than maxWidth.
qsizetype FittingPrefix(QStringView word, const QFontMetrics& metrics, int maxWidth)
{
    qsizetype length = 0;
    while (length < word.size()) {
        qsizetype next = length + 1;
        if (word[length].isHighSurrogate() && next < word.size())
            ++next;
        if (length > 0 && metrics.horizontalAdvance(word.left(next).toString()) > maxWidth)
            break;
        length = next;
    }
    return length;
}

void WrapLine(const QString& line, const QFontMetrics& metrics, int maxWidth, QStringList& out)
{
    QString current;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        qsizetype wordStart = i;
        while (wordStart < n && line[wordStart] == u' ')
            ++wordStart;
        qsizetype wordEnd = wordStart;
        while (wordEnd < n && line[wordEnd] != u' ')
            ++wordEnd;
        const QString piece = line.mid(i, wordEnd - i);
        if (metrics.horizontalAdvance(current + piece) <= maxWidth) {
            current += piece;
            i = wordEnd;
        } else if (!current.isEmpty()) {
            // The blanks at a break are dropped.
            out.append(current);
            current.clear();
            i = wordStart;
        } else {
            const qsizetype fit = FittingPrefix(QStringView(line).mid(i, wordEnd - i), metrics, maxWidth);
            out.append(line.mid(i, fit));
            i += fit;
        }
    }
    out.append(current);
}

}  // namespace

int TApplication::CaptionWidth(const QString& title)
{
    // The title as window managers draw it, in bold; beside it the window's icon and three
    // buttons, each about as wide as the bar is high, and the bar's margins.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int button = metrics.height() + 8;
    return metrics.horizontalAdvance(title) + 4 * button + 16;
}

QString TApplication::WrapText(const QString& text, const QFontMetrics& metrics, int maxWidth)
{
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        WrapLine(ExpandTabs(line, metrics), metrics, std::max(1, maxWidth), lines);
    }
    return lines.join(u'\n');
}

QWidget* TApplication::OwnerWindow() const
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return m_returnTo != nullptr && m_returnTo->isVisible() ? m_returnTo.data() : nullptr;
}

void TApplication::ShowMessage(const QString& text)
{
    QPointer<QWidget> previous = OwnerWindow();
    const QScreen* screen = previous != nullptr ? previous->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 640, 480);

    QDialog box(previous);
    box.setWindowTitle(m_title);
    auto* layout = new QVBoxLayout(&box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* label = new QLabel(&box);
    label->setObjectName(QStringLiteral("messageText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setFont(QApplication::font("QMessageBoxLabel"));
    label->setText(WrapText(text, QFontMetrics(label->font()), area.width() / 2));
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    buttons->setCenterButtons(true);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("OK"));
    ok->setIcon(QIcon());  // a plain button: some styles put an icon on dialog buttons
    ok->setDefault(true);
    // Esc and the close box reject the dialog, Enter and OK accept it: all just close it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    // As wide as the window manager's title bar needs to show the whole caption.
    layout->addStrut(CaptionWidth(m_title));
    box.adjustSize();
    box.winId();  // a created window reports its frame where the platform knows it early
    const QSize outer = box.frameGeometry().size();
    box.move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
             area.y() + std::max(0, (area.height() - outer.height()) / 2));
    // A window manager frames the box once it is shown: then its frame is centred.
    CentreFrameOnScreen(&box);
    const TNormalCursorScope normalCursor;
    box.exec();
    m_returnTo = previous;
    if (previous != nullptr && previous->isVisible())
        previous->activateWindow();
}

// --- The error report ------------------------------------------------------------------

QString TApplication::ErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void TApplication::ShowException(const QString& message)
{
    // A drag in progress ends here, or the grabbing control would keep the mouse.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
    QPointer<QWidget> previous = OwnerWindow();
    QMessageBox box(QMessageBox::Critical, m_title, ErrorText(message), QMessageBox::Ok, previous);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    const TNormalCursorScope normalCursor;
    box.exec();
    m_returnTo = previous;
    if (previous != nullptr && previous->isVisible())
        previous->activateWindow();
}

// --- Dispatch and the loop -------------------------------------------------------------

namespace {

QString FailureMessage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

}  // namespace

void TApplication::Dispatch(const std::function<void()>& handler) noexcept
{
    std::exception_ptr failure;
    try {
        handler();
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        ShowException(FailureMessage(failure));
    } catch (...) {
        // Not even the report could be built (memory is gone): the program goes on
        // without it rather than letting the failure unwind through the event loop.
    }
}

int TApplication::Run()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (m_mainForm.isNull() || m_terminated)
        return 0;
    m_running = true;
    QApplication::exec();
    m_running = false;
    return 0;
}

void TApplication::Terminate()
{
    m_terminated = true;
    if (m_running)
        QCoreApplication::exit(0);
}

void Fire(const TNotifyEvent& event, QObject* sender) noexcept
{
    if (!event)
        return;
    // The handler runs from a copy: it may assign a new handler to the very event.
    if (Application != nullptr) {
        Application->Dispatch([&event, sender] {
            const TNotifyEvent handler = event;
            handler(sender);
        });
        return;
    }
    try {
        const TNotifyEvent handler = event;
        handler(sender);
    } catch (const std::exception& e) {
        qWarning("Event handler failed: %s", e.what());
    } catch (...) {
        qWarning("Event handler failed");
    }
}

void ShowMessage(const QString& text)
{
    if (Application != nullptr) {
        Application->ShowMessage(text);
        return;
    }
    TApplication standIn;
    standIn.SetTitle(QCoreApplication::applicationName());
    standIn.ShowMessage(text);
}

int TApplication::ParamCount() const
{
    return std::max(0, int(m_arguments.size()) - 1);
}
