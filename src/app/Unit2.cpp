// The About box's one handler. The box itself is described in Unit2_form.cpp.
#include "Unit2.h"

TAboutBox* AboutBox = nullptr;

void TAboutBox::OKButtonClick(QObject*)
{
    Hide();
}
