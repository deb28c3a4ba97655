// The main window: the view, the status bar, the three browsing panes and the commands.
#pragma once

#include "controls/form.h"
#include "controls/font.h"
#include "line_facts.h"

#include <QByteArray>

#include <string_view>

class TButton;
class TDirectoryOutline;
class TDriveComboBox;
class TFileListBox;
class TFindDialog;
class TFontDialog;
class TPanel;
class TProgressBar;
class TRadioButton;
class TRichEdit;
class TSplitter;
class TStatusBar;

// TForm1 builds the window of its form description in code and wires every event to its
// handler; the handlers hold the program's behaviour.
class TForm1 : public TForm {
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TRichEdit* RichEdit1 = nullptr;
    TFindDialog* FindDialog1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TFontDialog* FontDialog1 = nullptr;
    TPanel* Panel1 = nullptr;
    TDirectoryOutline* DirectoryOutLine1 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TSplitter* Splitter2 = nullptr;
    TSplitter* Splitter3 = nullptr;
    TPanel* Panel2 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TFindDialog* FindDialog2 = nullptr;
    TButton* Button5 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button1 = nullptr;
    TPanel* Panel3 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;
    TButton* Button6 = nullptr;
    TPanel* Panel4 = nullptr;
    TFileListBox* FileListBox1 = nullptr;
    TPanel* Panel5 = nullptr;
    TDriveComboBox* DriveComboBox1 = nullptr;

    void Button2Click(QObject* sender);
    void FindDialog1Find(QObject* sender);
    void DirectoryOutLine1Change(QObject* sender);
    void DriveComboBox1Change(QObject* sender);
    void FileListBox1Click(QObject* sender);
    void Button1Click(QObject* sender);
    void FindDialog2Find(QObject* sender);
    void Button5Click(QObject* sender);
    void Button3Click(QObject* sender);
    void FormCreate(QObject* sender);
    void RadioButton2Click(QObject* sender);
    void RadioButton1Click(QObject* sender);
    void Button4Click(QObject* sender);
    void Button6Click(QObject* sender);

    void LoadTextFile(const QByteArray& path);
    void ColourTabLine(const TLine& line);
    void ApplyDefaults();
    void SelectLastOccurrence(char c);

private:
    friend class TReload;  // loads the command line's path again as FormCreate did

    void CreateControls();
    void CreateBottomPanel();
    void CreateCommandPanel();
    void AddWelcomeText();
    void WireEvents();

    // Set by FormCreate for the one load of the command-line path, whose last blank the
    // joining added: that load opens the name without it, or without every blank at its end
    // when no file has that name (CommandLineFileName). Taken back by LoadTextFile.
    bool m_dropJoiningBlank = false;
};

extern TForm1* Form1;
// The view's own font, taken by FormCreate; the program never changes it.
extern TFont* TabFont;
// The base colour of the lines that are not staff lines, set by every load in Tablature Mode.
extern TColor LineColour;
