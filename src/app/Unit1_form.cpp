// The main window's form description: its controls with their sizes, colours, alignment,
// tab order and accessible names, and the wiring of every event to its handler.
#include "Unit1.h"

#include "controls/button.h"
#include "browse/directory_outline.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "dialogs/find_dialog.h"
#include "dialogs/font_dialog.h"
#include "maker.h"
#include "controls/panel.h"
#include "controls/progress_bar.h"
#include "controls/radio_button.h"
#include "text_view/rich_edit.h"
#include "controls/splitter.h"
#include "controls/status_bar.h"
#include "view_font.h"

namespace {

constexpr TColor kSteelBlue = 0x00B19130;

// The window's font, which every control without its own uses, is the default one ("MS
// Sans Serif", height -11, default character set, window text); the view has its own,
// ViewFont.

// The window icon in every size a task bar or a window switcher asks for; the smallest is a
// drawing of its own, without the lettering, so that it stays sharp.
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
    const auto name = [](auto* control, const QString& name, const QString& description) {
        SetAccessibleName(control, name);
        SetAccessibleDescription(control, description);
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

}  // namespace

// Creation, in the order the form description loads it: the controls, the folder tree and
// file list on the current folder, FormCreate, and then the window is shown.
TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    SetCaption(QStringLiteral("Ondrivel v1.0   ") + kMakerNotice);
    SetIcon(ProgramIcon());
    SetBorderWidth(10);
    SetColor(kSteelBlue);
    SetClientSize(588 + 2 * 10, 419 + 2 * 10);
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
    StatusBar1->SetBounds(0, 400, 588, 19);
    StatusBar1->AddPanel().SetWidth(438);
    StatusBar1->AddPanel();

    Panel1 = new TPanel(this);
    Panel1->SetAlign(TAlign::alBottom);
    Panel1->SetBounds(0, 272, 588, 128);
    Panel1->SetBevelInner(TBevelCut::bvLowered);
    Panel1->SetBorderStyle(TBorderStyle::bsSingle);

    Splitter1 = new TSplitter(this);
    Splitter1->SetAlign(TAlign::alBottom);
    Splitter1->SetBounds(0, 267, 588, 5);

    RichEdit1 = new TRichEdit(this);
    ::SetAlign(RichEdit1, TAlign::alClient);
    RichEdit1->SetBounds(0, 0, 588, 267);
    RichEdit1->SetColor(clBlack);
    RichEdit1->SetFont(ViewFont());
    AddWelcomeText();

    CreateBottomPanel();

    FindDialog1 = new TFindDialog(this);
    FindDialog2 = new TFindDialog(this);
    FontDialog1 = new TFontDialog(this);
    // The face of the view's own text stays in the chooser's list whatever face is chosen.
    FontDialog1->SetListedFaces({ViewFont().Name()});

    SetTabOrder({RichEdit1, DirectoryOutLine1, Button3, Button5, Button1, Button2, Button6, RadioButton1,
                 RadioButton2, Button4, FileListBox1, DriveComboBox1});
    NameControls(*this);
}

void TForm1::CreateBottomPanel()
{
    // Left-aligned controls stand from the left in the order they are made.
    DirectoryOutLine1 = new TDirectoryOutline(Panel1);
    DirectoryOutLine1->SetAlign(TAlign::alLeft);
    DirectoryOutLine1->SetBounds(2, 2, 201, 120);

    Splitter2 = new TSplitter(Panel1);
    Splitter2->SetBounds(203, 2, 3, 120);
    Splitter2->SetResizeStyle(TResizeStyle::rsUpdate);

    Panel4 = new TPanel(Panel1);
    Panel4->SetAlign(TAlign::alLeft);
    Panel4->SetBounds(206, 2, 126, 120);

    Panel5 = new TPanel(Panel4);
    Panel5->SetAlign(TAlign::alBottom);
    Panel5->SetBounds(1, 95, 124, 24);
    Panel5->SetBevelOuter(TBevelCut::bvNone);

    FileListBox1 = new TFileListBox(Panel4);
    FileListBox1->SetAlign(TAlign::alClient);
    FileListBox1->SetBounds(1, 1, 124, 94);

    DriveComboBox1 = new TDriveComboBox(Panel5);
    DriveComboBox1->SetBounds(2, 3, 123, 19);

    Splitter3 = new TSplitter(Panel1);
    Splitter3->SetBounds(332, 2, 3, 120);

    Panel2 = new TPanel(Panel1);
    Panel2->SetAlign(TAlign::alClient);
    Panel2->SetBounds(335, 2, 247, 120);
    Panel2->SetBevelOuter(TBevelCut::bvNone);
    CreateCommandPanel();
}

void TForm1::CreateCommandPanel()
{
    ProgressBar1 = new TProgressBar(Panel2);
    ProgressBar1->SetAlign(TAlign::alBottom);
    ProgressBar1->SetBounds(0, 105, 247, 15);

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
    AddShortCut(QStringLiteral("Ctrl+F"), [this](QObject*) { Button5Click(Button5); });
    AddShortCut(QStringLiteral("F3"), [this](QObject*) { FindDialog2->FindNext(); });
    // A file dropped from a file manager is opened exactly as a click in the file list opens it.
    OnDropFile = [this](QObject*, const QByteArray& path) { LoadTextFile(path); };
}
