// The About box: the program's name, version and maker.
#pragma once

#include "controls/form.h"

class TButton;
class TImage;
class TLabel;
class TPanel;

// A fixed-size window, created hidden at start-up and kept until the program ends; its OK
// button and its close box only hide it.
class TAboutBox : public TForm {
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    TPanel* Panel1 = nullptr;
    TImage* ProgramIcon = nullptr;
    TLabel* ProductName = nullptr;
    TLabel* Version = nullptr;
    TLabel* Notice = nullptr;
    TLabel* Comments = nullptr;
    TButton* OKButton = nullptr;
    TLabel* Label1 = nullptr;

    void OKButtonClick(QObject* sender);

private:
    TLabel* AddLabel(int left, int top, const QString& caption);
};

extern TAboutBox* AboutBox;
