// TFindDialog: the modeless find dialog (search box, direction, match case, whole word).
#include "dialogs/find_dialog.h"

#include "platform/window_system.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Drops UTF-16 surrogates that have lost their partner. QLineEdit's length limit cuts an
// inserted string by code units, so a pasted pair can be split at the limit.
QString WithoutLoneSurrogates(const QString& text, int* cursor)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.append(c);
            result.append(text.at(++i));
        } else if (c.isSurrogate()) {
            if (cursor && i < *cursor)
                --*cursor;
        } else {
            result.append(c);
        }
    }
    return result;
}

}  // namespace

TFindDialog::TFindDialog(QWidget* owner) : QObject(owner), m_owner(owner)
{
    m_frameCheck.setInterval(kFrameCheckInterval);
    connect(&m_frameCheck, &QTimer::timeout, this, [this] { PlaceFrame(); });
}

TFindDialog::~TFindDialog()
{
    // The window's parent is the owner (that keeps it in front of the owner), not this
    // component; it goes together with the component all the same.
    delete m_dialog.data();
}

QString TFindDialog::CutToLimit(const QString& text)
{
    if (text.size() <= MaxFindTextLength)
        return text;
    qsizetype length = MaxFindTextLength;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

void TFindDialog::SetFindText(const QString& text)
{
    m_findText = CutToLimit(text);
    if (IsOpen() && m_searchBox->text() != m_findText) {
        m_searchBox->setText(m_findText);
        UpdateFindButton();
    }
}

void TFindDialog::SetOptions(TFindOptions options)
{
    m_options = options;
    if (m_dialog)
        ShowOptions();
}

void TFindDialog::SetPosition(const QPoint& topLeftScreen)
{
    if (m_hasPosition && topLeftScreen == m_position)
        return;
    m_position = topLeftScreen;
    m_hasPosition = true;
    // move() changes neither the size, nor the stacking order, nor the active window.
    if (IsOpen())
        m_dialog->move(m_position);
}

bool TFindDialog::Execute()
{
    if (!m_dialog)
        CreateDialog();
    if (IsOpen()) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return true;
    }
    m_searchBox->setText(m_findText);
    m_searchBox->selectAll();
    ShowOptions();
    UpdateFindButton();
    // A window that was moved before it is shown keeps that place; one that never was is
    // placed by Qt (centred on its owner) and the window system.
    if (m_hasPosition)
        m_dialog->move(m_position);
    if (m_hasPosition) {
        m_frameChecks = 0;
        m_frameCheck.start();
    }
    // QDialog gives the focus back to the control that had it when the window was hidden,
    // and a Cancel button clicked to close it would stay the default button. The box is
    // made the focus control before showing, so Find Next is the default again.
    m_searchBox->setFocus(Qt::OtherFocusReason);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    return true;
}

// The window manager frames a newly shown window after Qt has placed it and may have put the
// client area at the point; the frame is looked at as the window system has it until it
// stands at the point (or a second has passed: no window manager frames the window).
void TFindDialog::PlaceFrame()
{
    if (!IsOpen() || ++m_frameChecks > kFrameChecks) {
        m_frameCheck.stop();
        return;
    }
    const std::optional<TWindowFrame> frame = WindowManagerFrame(m_dialog);
    if (!frame)
        return;
    if (frame->frame.topLeft() == m_position) {
        m_frameCheck.stop();
        return;
    }
    if (QWindow* window = m_dialog->windowHandle())
        window->setPosition(m_position + (frame->client - frame->frame.topLeft()));
}

void TFindDialog::CloseDialog()
{
    if (IsOpen())
        m_dialog->reject();
}

bool TFindDialog::IsOpen() const
{
    return m_dialog && m_dialog->isVisible();
}

void TFindDialog::CreateDialog()
{
    m_dialog = new QDialog(m_owner);
    m_dialog->setWindowTitle(QStringLiteral("Find"));
    m_dialog->setModal(false);

    m_searchBox = new QLineEdit(m_dialog);
    m_searchBox->setMaxLength(MaxFindTextLength);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), m_dialog);
    label->setBuddy(m_searchBox);

    m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), m_dialog);
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), m_dialog);
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    checks->addStretch();

    m_direction = new QGroupBox(QStringLiteral("Direction"), m_dialog);
    m_up = new QRadioButton(QStringLiteral("&Up"), m_direction);
    m_down = new QRadioButton(QStringLiteral("&Down"), m_direction);
    auto* directions = new QHBoxLayout(m_direction);
    directions->addWidget(m_up);
    directions->addWidget(m_down);

    m_findNext = new QPushButton(QStringLiteral("&Find Next"), m_dialog);
    m_findNext->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_dialog);

    auto* grid = new QGridLayout(m_dialog);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_searchBox, 0, 1, 1, 2);
    grid->addWidget(m_findNext, 0, 3);
    grid->addLayout(checks, 1, 0, 1, 2);
    grid->addWidget(m_direction, 1, 2);
    grid->addWidget(m_cancel, 1, 3, Qt::AlignTop);
    grid->setColumnMinimumWidth(1, 120);
    NameControls();
    // The common find dialog of desktop systems has a fixed size.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    ConnectControls();
}

void TFindDialog::ConnectControls()
{
    connect(m_searchBox, &QLineEdit::textChanged, this, [this] { UpdateFindButton(); });
    connect(m_searchBox, &QLineEdit::textEdited, this, [this] { SearchBoxEdited(); });
    connect(m_down, &QRadioButton::toggled, this, [this](bool on) { m_options.Set(TFindOption::frDown, on); });
    connect(m_matchCase, &QCheckBox::toggled, this,
            [this](bool on) { m_options.Set(TFindOption::frMatchCase, on); });
    connect(m_wholeWord, &QCheckBox::toggled, this,
            [this](bool on) { m_options.Set(TFindOption::frWholeWord, on); });
    connect(m_findNext, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(m_cancel, &QPushButton::clicked, m_dialog, &QDialog::reject);
    // finished() comes from done(), which Cancel, Esc and the close box all reach.
    connect(m_dialog, &QDialog::finished, this, [this] {
        m_frameCheck.stop();
        Fire(OnClose, this);
    });
}

// Names for tests and for the program's own inspection of the window.
void TFindDialog::NameControls()
{
    m_dialog->setObjectName(QStringLiteral("findDialog"));
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_direction->setObjectName(QStringLiteral("direction"));
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    m_wholeWord->setObjectName(QStringLiteral("wholeWord"));
    m_findNext->setObjectName(QStringLiteral("findNext"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
}

// Brings the controls in line with m_options. The toggled() handlers write each bit back as
// it is shown; the set is restored at the end so that it never depends on their order.
void TFindDialog::ShowOptions()
{
    const TFindOptions options = m_options;
    (options.Contains(TFindOption::frDown) ? m_down : m_up)->setChecked(true);
    m_matchCase->setChecked(options.Contains(TFindOption::frMatchCase));
    m_wholeWord->setChecked(options.Contains(TFindOption::frWholeWord));
    m_direction->setHidden(options.Contains(TFindOption::frHideUpDown));
    m_matchCase->setHidden(options.Contains(TFindOption::frHideMatchCase));
    m_wholeWord->setHidden(options.Contains(TFindOption::frHideWholeWord));
    m_direction->setDisabled(options.Contains(TFindOption::frDisableUpDown));
    m_matchCase->setDisabled(options.Contains(TFindOption::frDisableMatchCase));
    m_wholeWord->setDisabled(options.Contains(TFindOption::frDisableWholeWord));
    m_options = options;
}

void TFindDialog::UpdateFindButton()
{
    m_findNext->setEnabled(!m_searchBox->text().isEmpty());
}

void TFindDialog::SearchBoxEdited()
{
    const QString text = m_searchBox->text();
    int cursor = m_searchBox->cursorPosition();
    const QString clean = WithoutLoneSurrogates(text, &cursor);
    if (clean.size() == text.size())
        return;
    m_searchBox->setText(clean);
    m_searchBox->setCursorPosition(cursor);
}

void TFindDialog::FindNext()
{
    // Besides the disabled button: an empty string is never handed to a search.
    const QString text = IsOpen() ? m_searchBox->text() : m_findText;
    if (text.isEmpty())
        return;
    m_findText = CutToLimit(text);
    m_options.Include(TFindOption::frFindNext);
    Fire(OnFind, this);
    m_options.Exclude(TFindOption::frFindNext);
}
