// The About box's form description: its panel, picture, labels and OK button.
#include "Unit2.h"

#include "controls/button.h"
#include "controls/image.h"
#include "controls/label.h"
#include "maker.h"
#include "controls/panel.h"

// Builds the About box in one pass: window, raised-in-lowered panel, picture and labels, then the
// OK button below the panel. AddLabel puts its labels on Panel1, so the panel has to be made
// first. A click on OK goes through OKButtonClick, which hides the box, and the destructor
// withdraws the global pointer.
TAboutBox::TAboutBox(QWidget* parent) : TForm(parent)
{
    SetCaption(QStringLiteral("About"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(298, 213);
    SetPosition(TPosition::poScreenCenter);

    Panel1 = new TPanel(this);
    Panel1->SetBounds(8, 8, 281, 161);
    Panel1->SetBevelOuter(TBevelCut::bvLowered);
    Panel1->SetBevelInner(TBevelCut::bvRaised);

    ProgramIcon = new TImage(Panel1);
    ProgramIcon->SetBounds(24, 16, 64, 64);
    ProgramIcon->SetStretch(true);
    ProgramIcon->SetPicture(QPixmap(QStringLiteral(":/ondrivel/about64.png")));

    ProductName = AddLabel(104, 16, QStringLiteral("Ondrivel "));
    Version = AddLabel(104, 40, QStringLiteral("Version " ONDRIVEL_VERSION));
    Notice = AddLabel(104, 64, kMakerNotice);
    Comments = AddLabel(16, 88,
                        QStringLiteral("  This program attempts to be an alternative text file viewer. "
                                       "It's target is to be easy and very relaxing while you use it. "
                                       "Thanks for reading this text."));
    // Wrapping and the width of 243 are set before AdjustBounds, so that the bounds are worked out
    // for the wrapped text. Label1 starts at 136, which leaves this text 48 pixels of height from
    // its top at 88.
    Comments->SetWordWrap(true);
    Comments->SetWidth(243);
    Comments->AdjustBounds();
    Label1 = AddLabel(24, 136, QStringLiteral("Visit Our Home Page at ") + kMakerHomePage);

    OKButton = new TButton(this);
    OKButton->SetBounds(111, 180, 75, 25);
    OKButton->SetCaption(QStringLiteral("OK"));
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](QObject* sender) { OKButtonClick(sender); };
    SetTabOrder({OKButton});
}

TAboutBox::~TAboutBox()
{
    // The global is cleared only if it points at this box; destroying another instance leaves it
    // alone.
    if (AboutBox == this)
        AboutBox = nullptr;
}

TLabel* TAboutBox::AddLabel(int left, int top, const QString& caption)
{
    auto* label = new TLabel(Panel1);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    return label;
}
