// The main window's handlers: start-up, loading and colouring, modes and fonts, Find Notes,
// Search Text, the panes, About and Exit.
#include "Unit1.h"

#include "Unit2.h"
#include "application.h"
#include "busy_cursor.h"
#include "button.h"
#include "command_line.h"
#include "decoding.h"
#include "directory_outline.h"
#include "drive_combo_box.h"
#include "file_list_box.h"
#include "find_dialog.h"
#include "font_dialog.h"
#include "line_reader.h"
#include "maker.h"
#include "panel.h"
#include "progress_bar.h"
#include "radio_button.h"
#include "rich_edit.h"
#include "splitter.h"
#include "status_bar.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <utility>

TForm1* Form1 = nullptr;
TFont* TabFont = nullptr;
TColor LineColour = clSilver;

namespace {

constexpr TColor kSteelBlue = 0x00B19130;

// The fonts of the form description: the window's, which every control without its own
// uses, and the view's own.
TFont WindowFont()
{
    return TFont();  // "MS Sans Serif", height -11, default character set, window text
}

TFont ViewFont()
{
    TFont font;
    font.SetName(QStringLiteral("Courier New"));
    font.SetCharset(GREEK_CHARSET);
    font.SetColor(clSilver);
    font.SetHeight(-13);
    return font;
}

// The window icon in every size a task bar or a window switcher asks for; the 16-pixel one
// shows the spectacles alone.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/ondrivel/ondrivel%1.png").arg(size), QSize(size, size));
    return icon;
}

// What screen readers call the controls that show no caption of their own (buttons and
// radio buttons are named by their captions).
void NameControls(TForm1& form)
{
    const auto name = [](QWidget* control, const QString& name, const QString& description) {
        control->setAccessibleName(name);
        control->setAccessibleDescription(description);
    };
    name(form.RichEdit1, QStringLiteral("Document"), QStringLiteral("The text of the file shown, read-only"));
    name(form.DirectoryOutLine1, QStringLiteral("Folders"), QStringLiteral("The folders of the drive"));
    name(form.FileListBox1, QStringLiteral("Files"),
         QStringLiteral("The files of the folder; names in brackets are folders"));
    name(form.DriveComboBox1, QStringLiteral("Drive"), QStringLiteral("The drive whose folders are shown"));
    name(form.StatusBar1, QStringLiteral("Status bar"), QStringLiteral("The path of the file shown"));
    name(form.ProgressBar1, QStringLiteral("Find Notes progress"), QString());
    name(form.Splitter1, QStringLiteral("Splitter between the text and the panes"), QString());
    name(form.Splitter2, QStringLiteral("Splitter between the folders and the files"), QString());
    name(form.Splitter3, QStringLiteral("Splitter between the files and the commands"), QString());
    name(form.Panel1, QStringLiteral("Panes and commands"), QString());
    name(form.Panel2, QStringLiteral("Commands"), QString());
    name(form.Panel3, QStringLiteral("Display mode"), QString());
    name(form.Panel4, QStringLiteral("File list"), QString());
    name(form.Panel5, QStringLiteral("Drive selection"), QString());
}

// Room for the document of a file of that size: a line of n bytes gives at most n
// characters, plus the CR LF of its break. The size is clamped to the view's capacity
// first, as no document grows beyond it; a sparse file near 2^63 bytes would otherwise
// overflow the sum.
TCharPos ReserveHint(std::int64_t fileSize, TCharPos capacity)
{
    const TCharPos size = std::clamp<TCharPos>(fileSize, 0, capacity);
    return size + size / 16 + 2;
}

}  // namespace

// Creation, in the order the form description loads it: the controls, the folder tree and
// file list on the current folder, FormCreate, and then the window is shown.
TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    SetCaption(QStringLiteral("Ondrivel v1.0   ") + kMakerNotice);
    SetIcon(ProgramIcon());
    SetBorderWidth(10);
    SetColor(kSteelBlue);
    SetFont(WindowFont());
    SetPosition(TPosition::poDefault);
    SetClientSize(588 + 2 * 10, 419 + 2 * 10);
    setAcceptDrops(true);
    CreateControls();
    WireEvents();
    DirectoryOutLine1->Load();
    Fire([this](QObject* sender) { FormCreate(sender); }, this);
    Show();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateControls()
{
    // Bottom-aligned controls stack from the bottom up in the order they are made.
    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetAlign(TAlign::alBottom);
    StatusBar1->SetBounds(0, 400, 588, 19);
    StatusBar1->SetColor(clMenu);
    StatusBar1->AddPanel().SetWidth(438);
    StatusBar1->AddPanel();

    Panel1 = new TPanel(this);
    Panel1->SetAlign(TAlign::alBottom);
    Panel1->SetBounds(0, 272, 588, 128);
    Panel1->SetBevelOuter(TBevelCut::bvRaised);
    Panel1->SetBevelInner(TBevelCut::bvLowered);
    Panel1->SetBorderStyle(TBorderStyle::bsSingle);
    Panel1->SetParentColor(true);

    Splitter1 = new TSplitter(this);
    Splitter1->SetAlign(TAlign::alBottom);
    Splitter1->SetBounds(0, 267, 588, 5);
    Splitter1->SetResizeStyle(TResizeStyle::rsPattern);
    Splitter1->SetParentColor(true);

    RichEdit1 = new TRichEdit(this);
    ::SetAlign(RichEdit1, TAlign::alClient);
    RichEdit1->setGeometry(0, 0, 588, 267);
    RichEdit1->SetColor(clBlack);
    RichEdit1->SetFont(ViewFont());
    AddWelcomeText();

    CreateBottomPanel();

    FindDialog1 = new TFindDialog(this);
    FindDialog2 = new TFindDialog(this);
    FontDialog1 = new TFontDialog(this);

    SetTabOrder({RichEdit1, DirectoryOutLine1, Button3, Button5, Button1, Button2, Button6,
                 RadioButton1, RadioButton2, Button4, FileListBox1, DriveComboBox1});
    NameControls(*this);
}

void TForm1::CreateBottomPanel()
{
    // Left-aligned controls stand from the left in the order they are made.
    DirectoryOutLine1 = new TDirectoryOutline(Panel1);
    ::SetAlign(DirectoryOutLine1, TAlign::alLeft);
    DirectoryOutLine1->setGeometry(2, 2, 201, 120);

    Splitter2 = new TSplitter(Panel1);
    Splitter2->SetAlign(TAlign::alLeft);
    Splitter2->SetBounds(203, 2, 3, 120);
    Splitter2->SetResizeStyle(TResizeStyle::rsUpdate);

    Panel4 = new TPanel(Panel1);
    Panel4->SetAlign(TAlign::alLeft);
    Panel4->SetBounds(206, 2, 126, 120);
    Panel4->SetBevelOuter(TBevelCut::bvRaised);
    Panel4->SetParentColor(true);

    Panel5 = new TPanel(Panel4);
    Panel5->SetAlign(TAlign::alBottom);
    Panel5->SetBounds(1, 95, 124, 24);
    Panel5->SetBevelOuter(TBevelCut::bvNone);
    Panel5->SetParentColor(true);

    FileListBox1 = new TFileListBox(Panel4);
    ::SetAlign(FileListBox1, TAlign::alClient);
    FileListBox1->setGeometry(1, 1, 124, 94);

    DriveComboBox1 = new TDriveComboBox(Panel5);
    DriveComboBox1->setGeometry(2, 3, 123, 19);

    Splitter3 = new TSplitter(Panel1);
    Splitter3->SetAlign(TAlign::alLeft);
    Splitter3->SetBounds(332, 2, 3, 120);
    Splitter3->SetResizeStyle(TResizeStyle::rsPattern);

    Panel2 = new TPanel(Panel1);
    Panel2->SetAlign(TAlign::alClient);
    Panel2->SetBounds(335, 2, 247, 120);
    Panel2->SetBevelOuter(TBevelCut::bvNone);
    Panel2->SetParentColor(true);
    CreateCommandPanel();
}

void TForm1::CreateCommandPanel()
{
    ProgressBar1 = new TProgressBar(Panel2);
    ProgressBar1->SetAlign(TAlign::alBottom);
    ProgressBar1->SetBounds(0, 105, 247, 15);
    ProgressBar1->SetMin(0);
    ProgressBar1->SetMax(100);
    ProgressBar1->SetPosition(0);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);

    const auto button = [this](int left, int top, const QString& caption) {
        auto* control = new TButton(Panel2);
        control->SetBounds(left, top, 75, 25);
        control->SetCaption(caption);
        return control;
    };
    Button3 = button(0, 0, QStringLiteral("About"));
    Button5 = button(74, 0, QStringLiteral("Search Text"));
    Button1 = button(148, 0, QStringLiteral("Font Settings"));
    Button2 = button(74, 24, QStringLiteral("Find Notes"));
    Button6 = button(148, 24, QStringLiteral("Default"));

    Panel3 = new TPanel(Panel2);
    Panel3->SetBounds(8, 64, 105, 33);
    Panel3->SetBevelOuter(TBevelCut::bvRaised);
    Panel3->SetParentColor(true);
    RadioButton1 = new TRadioButton(Panel3);
    RadioButton1->SetBounds(0, 0, 105, 17);
    RadioButton1->SetCaption(QStringLiteral("Tablature Mode"));
    RadioButton1->SetChecked(true);
    RadioButton2 = new TRadioButton(Panel3);
    RadioButton2->SetBounds(0, 16, 105, 17);
    RadioButton2->SetCaption(QStringLiteral("Text Viewer Mode"));

    Button4 = button(148, 74, QStringLiteral("Exit"));
}

void TForm1::AddWelcomeText()
{
    const QString lines[] = {
        QStringLiteral("Welcome to Ondrivel v1.0"),
        kMakerNotice,
        QString(),
        QStringLiteral("  This program attempts to be an alternative "),
        QStringLiteral("text file viewer. It's target is to be easy and "),
        QStringLiteral("very relaxing while you use it. "),
        QStringLiteral("  Thanks for reading this text."),
        QString(),
        QStringLiteral("Visit Our Home Page at "),
        QString(17, QLatin1Char(' ')) + kMakerHomePage,
    };
    for (const QString& line : lines)
        RichEdit1->Lines().Add(line);
    RichEdit1->SetSelStart(0);
}

void TForm1::WireEvents()
{
    const auto bind = [this](void (TForm1::*handler)(QObject*)) {
        return [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    Button1->OnClick = bind(&TForm1::Button1Click);
    Button2->OnClick = bind(&TForm1::Button2Click);
    Button3->OnClick = bind(&TForm1::Button3Click);
    Button4->OnClick = bind(&TForm1::Button4Click);
    Button5->OnClick = bind(&TForm1::Button5Click);
    Button6->OnClick = bind(&TForm1::Button6Click);
    RadioButton1->OnClick = bind(&TForm1::RadioButton1Click);
    RadioButton2->OnClick = bind(&TForm1::RadioButton2Click);
    FindDialog1->OnFind = bind(&TForm1::FindDialog1Find);
    FindDialog2->OnFind = bind(&TForm1::FindDialog2Find);
    DirectoryOutLine1->OnChange = bind(&TForm1::DirectoryOutLine1Change);
    DriveComboBox1->OnChange = bind(&TForm1::DriveComboBox1Change);
    FileListBox1->OnClick = bind(&TForm1::FileListBox1Click);
    // Ctrl+F is the Search Text button; F3 is the find dialog's Find Next, with its string.
    AddShortCut(QKeySequence(Qt::CTRL | Qt::Key_F), [this](QObject*) { Button5Click(Button5); });
    AddShortCut(QKeySequence(Qt::Key_F3), [this](QObject*) { FindDialog2->FindNext(); });
}

void TForm1::FormCreate(QObject*)
{
    TabFont = &RichEdit1->Font();
    ApplyDefaults();
    const int count = Application->ParamCount();
    if (count == 0)
        return;
    std::vector<QByteArray> arguments;
    for (int i = 1; i <= count; ++i)
        arguments.push_back(Application->ParamStr(i));
    m_dropJoiningBlank = true;
    LoadTextFile(JoinArguments(arguments));
}

void TForm1::ApplyDefaults()
{
    FontDialog1->SetOptions({});
    FontDialog1->Font().Assign(*TabFont);
    RadioButton1->SetChecked(false);
    RadioButton1->SetChecked(true);
    RadioButton2->SetChecked(false);
    Button2->SetEnabled(true);
}

void TForm1::LoadTextFile(const QByteArray& path)
{
    const TBusyCursor busy;
    // The file system keeps trailing blanks in names: the command-line path names the file
    // without the blank its joining added, every other path names exactly itself.
    const bool dropBlank = std::exchange(m_dropJoiningBlank, false);
    Q_ASSERT(!dropBlank || path.endsWith(' '));
    const QByteArray name = dropBlank ? path.chopped(1) : path;
    StatusBar1->Panels(0).SetText(DisplayName(path));
    RichEdit1->Clear();
    if (RadioButton1->Checked()) {
        LineColour = clSilver;
        RichEdit1->DefAttributes().SetColor(LineColour);
        RichEdit1->DefAttributes().SetSize(FontDialog1->Font().Size());
        RichEdit1->DefAttributes().SetStyle(FontDialog1->Font().Style());
    }
    if (!path.endsWith(']')) {
        TLineReader reader(name);
        // The view takes nothing past a NUL and then refuses the line, so reading stops
        // there: a binary or a huge sparse file fails at once, without being read whole.
        reader.SetStopAtNul(true);
        RichEdit1->Reserve(ReserveHint(reader.SizeHint(), RichEdit1->Capacity()));
        for (;;) {
            // A line the view cannot take whole is cut while it is read, never held whole.
            reader.SetLineLimit(RichEdit1->Lines().LongestLine());
            const std::string_view line = reader.ReadLine();
            // The reader found what the staff-line test and the view look for in one pass.
            if (RadioButton1->Checked())
                ColourTabLine(reader.Facts());
            RichEdit1->Lines().Add(line, reader.Facts());
            if (reader.AtEnd())
                break;
        }
    }
    RichEdit1->SetSelStart(0);
}

void TForm1::ColourTabLine(const TLineFacts& line)
{
    RichEdit1->SelAttributes().SetColor(LineColour);
    if (line.Bar)  // a staff line: it holds a "|"
        RichEdit1->SelAttributes().SetColor(clTabLine);
}

void TForm1::RadioButton1Click(QObject*)
{
    RadioButton1->SetChecked(true);
    RadioButton2->SetChecked(false);
    Button2->SetEnabled(true);
    RichEdit1->SelectAll();
    RichEdit1->SelAttributes().Assign(*TabFont);
    RichEdit1->SelAttributes().SetSize(FontDialog1->Font().Size());
    RichEdit1->SelAttributes().SetStyle(FontDialog1->Font().Style());
    RichEdit1->SetSelLength(0);
    FontDialog1->SetOptions({});
}

void TForm1::RadioButton2Click(QObject*)
{
    RadioButton1->SetChecked(false);
    RadioButton2->SetChecked(true);
    Button2->SetEnabled(false);
    RichEdit1->SelectAll();
    RichEdit1->SelAttributes().Assign(FontDialog1->Font());
    RichEdit1->SetSelLength(0);
    FontDialog1->SetOptions({TFontDialogOption::fdEffects});
}

void TForm1::Button1Click(QObject*)
{
    if (!FontDialog1->Execute(this))
        return;
    RichEdit1->SelectAll();
    if (RadioButton1->Checked()) {
        RichEdit1->SelAttributes().SetSize(FontDialog1->Font().Size());
        RichEdit1->SelAttributes().SetStyle(FontDialog1->Font().Style());
    } else {
        RichEdit1->SelAttributes().Assign(FontDialog1->Font());
    }
    RichEdit1->SetSelLength(0);
}

void TForm1::Button6Click(QObject*)
{
    ApplyDefaults();
    RichEdit1->SelectAll();
    RichEdit1->SelAttributes().Assign(*TabFont);
    RichEdit1->SetSelLength(0);
}

void TForm1::Button2Click(QObject* sender)
{
    const TBusyCursor busy;
    ShowMessage(QStringLiteral("Processing Tablature"));
    for (int digit = 0; digit <= 9; ++digit) {
        FindDialog1->SetFindText(QString::number(digit));
        FindDialog1Find(sender);
        ProgressBar1->StepIt();
    }
    ShowMessage(QStringLiteral("Processing Completed"));
    RichEdit1->SetSelLength(0);
    ProgressBar1->SetPosition(0);
    RichEdit1->SetSelStart(0);
}

void TForm1::FindDialog1Find(QObject*)
{
    // The pass finds every occurrence from the start, each just after the one before, and
    // marks those still in the staff-line colour. Nothing runs between the two messages, so
    // selecting each occurrence on the way shows nothing: the view does the walk in one scan
    // and only the last occurrence is selected, as a walk one by one would leave it.
    const QString text = FindDialog1->FindText();
    RichEdit1->SetSelLength(0);
    const TCharPos last = RichEdit1->RecolourOccurrences(text, clTabLine, clNote);
    if (last == -1)
        return;
    RichEdit1->SetFocus();
    RichEdit1->SetSelStart(last);
    RichEdit1->SetSelLength(text.size());
}

void TForm1::Button5Click(QObject*)
{
    const QPoint point(Left() + Width() / 4, Top() + Height() / 4);
    FindDialog2->SetPosition(point);
    FindDialog2->Execute();
}

void TForm1::FindDialog2Find(QObject*)
{
    const QString text = FindDialog2->FindText();
    const TCharPos start = RichEdit1->SelLength() != 0 ? RichEdit1->SelStart() + RichEdit1->SelLength() : 0;
    const TCharPos found = RichEdit1->FindText(text, start, RichEdit1->GetTextLen() - start,
                                               TSearchTypes{TSearchType::stMatchCase});
    if (found == -1) {
        ShowMessage(QStringLiteral("Search String not Found"));
        return;
    }
    RichEdit1->SetFocus();
    RichEdit1->SetSelStart(found);
    RichEdit1->SetSelLength(text.size());
}

void TForm1::DriveComboBox1Change(QObject*)
{
    DirectoryOutLine1->SetDrive(DriveComboBox1->Drive());
    FileListBox1->SetDrive(DriveComboBox1->Drive());
    FileListBox1->SetFileName(DirectoryOutLine1->Directory());
}

void TForm1::DirectoryOutLine1Change(QObject*)
{
    FileListBox1->SetFileName(DirectoryOutLine1->Directory());
}

void TForm1::FileListBox1Click(QObject*)
{
    // The list can report a click with nothing selected (Backspace in an empty list); the
    // loader is never handed an empty path.
    const QByteArray path = FileListBox1->FileName();
    if (!path.isEmpty())
        LoadTextFile(path);
}

void TForm1::Button3Click(QObject*)
{
    AboutBox->Show();
}

void TForm1::Button4Click(QObject*)
{
    Close();
}

// A file dropped from a file manager is opened exactly as a click in the file list opens it.
void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    // The path's exact bytes, also when they are not valid UTF-8.
    const QByteArray path = QByteArray::fromPercentEncoding(urls.front().path(QUrl::FullyEncoded).toLatin1());
    event->acceptProposedAction();
    Fire([this, path](QObject*) { LoadTextFile(path); }, this);
}
