// The main window's handlers: start-up, loading and colouring, modes and fonts, Find Notes,
// Search Text, the panes, About and Exit. The window itself is described in Unit1_form.cpp.
#include "Unit1.h"

#include "Unit2.h"
#include "platform/application.h"
#include "platform/busy_cursor.h"
#include "controls/button.h"
#include "command_line.h"
#include "browse/directory_outline.h"
#include "files/display_name.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "dialogs/find_dialog.h"
#include "dialogs/font_dialog.h"
#include "line_reader.h"
#include "staff_line.h"
#include "controls/progress_bar.h"
#include "controls/radio_button.h"
#include "text_view/rich_edit.h"
#include "controls/status_bar.h"

#include <algorithm>
#include <utility>

TForm1* Form1 = nullptr;
TFont* TabFont = nullptr;
TColor LineColour = clSilver;

namespace {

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
    // without the blank its joining added (or, when there is none, without any blank at its
    // end), every other path names exactly itself.
    const bool commandLine = std::exchange(m_dropJoiningBlank, false);
    Q_ASSERT(!commandLine || path.endsWith(' '));
    const QByteArray name = commandLine ? CommandLineFileName(path) : path;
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
        // The blocks are read into the room reserved, so that plain lines stay where they lie.
        reader.SetRoom(RichEdit1->ReadRoom());
        // Nothing can change the mode while the file is read, and the view hears of the
        // lines once, when the last is in.
        const bool tablature = RadioButton1->Checked();
        const TRichEditStrings::TUpdate update(RichEdit1->Lines());
        // After a line that is not plain (a lone CR, say), the next is most likely not plain
        // either: it is read alone without asking for plain lines first. A line beyond ASCII
        // is plain when it is valid UTF-8; once a run ends at one that is not, the file is
        // taken to be in a code page, and lines beyond ASCII are read alone until a run takes
        // one of UTF-8 again.
        bool plainLikely = true;
        bool codePage = false;
        for (;;) {
            // Plain lines of one kind, as most are, go in together in one colour.
            const TPlainLines lines = plainLikely
                ? reader.ReadPlainLines(RichEdit1->Lines().Room(), tablature, true)
                : TPlainLines();
            if (lines.Lines > 0) {
                if (tablature)
                    RichEdit1->SelAttributes().SetColor(lines.Staff ? clTabLine : LineColour);
                RichEdit1->Lines().Add(lines);
                codePage = lines.NextNotUtf8 || (codePage && !lines.Utf8);
                plainLikely = !lines.NextNotUtf8;
                if (reader.AtEnd())
                    break;
                continue;
            }
            codePage = codePage || lines.NextNotUtf8;
            // A line the view cannot take whole is cut while it is read, never held whole.
            reader.SetLineLimit(RichEdit1->Lines().LongestLine());
            // The reader found what the staff-line test and the view look for in one pass.
            const TLine line = reader.ReadLine();
            plainLikely = !line.Facts.Cr && !line.Facts.Nul && !(line.Facts.High && codePage);
            if (tablature)
                ColourTabLine(line);
            RichEdit1->Lines().Add(line);
            if (reader.AtEnd())
                break;
        }
    }
    RichEdit1->SetSelStart(0);
}

void TForm1::ColourTabLine(const TLine& line)
{
    // A staff line in the staff colour, any other in the line colour. Nothing is selected
    // while the lines go in, so the colour is the insertion colour.
    RichEdit1->SelAttributes().SetColor(IsStaffLine(line.Facts) ? clTabLine : LineColour);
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

void TForm1::Button2Click(QObject*)
{
    const TBusyCursor busy;
    ShowMessage(QStringLiteral("Processing Tablature"));
    // A pass for each digit marks the digits still in the staff-line colour. The passes run
    // without a return to the event loop, so the view shows none of them apart, and each
    // touches its own digit only: every digit is marked in one walk, and each pass then
    // leaves the find text, the selection and the bar as it does.
    RichEdit1->RecolourAsciiRange('0', '9', clTabLine, clNote);
    for (int digit = 0; digit <= 9; ++digit) {
        FindDialog1->SetFindText(QString::number(digit));
        SelectLastOccurrence(char('0' + digit));
        ProgressBar1->StepIt();
    }
    ShowMessage(QStringLiteral("Processing Completed"));
    RichEdit1->SetSelLength(0);
    ProgressBar1->SetPosition(0);
    RichEdit1->SetSelStart(0);
}

// What a pass of Find Notes leaves selected: its character's last occurrence, with the focus
// in the view; nothing, when the character does not occur.
void TForm1::SelectLastOccurrence(char c)
{
    RichEdit1->SetSelLength(0);
    const TCharPos last = RichEdit1->LastOfAscii(c);
    if (last == -1)
        return;
    RichEdit1->SetFocus();
    RichEdit1->SetSelStart(last);
    RichEdit1->SetSelLength(1);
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
