// The program body: the application title, the two windows, the message loop.
#include "Unit1.h"
#include "Unit2.h"
#include "application.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qtApplication(argc, argv);
    TApplication application;
    // The arguments as the bytes the shell passed: names need not be valid UTF-8.
    application.SetArguments(argc, argv);
    application.SetTitle(QStringLiteral("Ondrivel V1.0"));
    Form1 = new TForm1;
    AboutBox = new TAboutBox;
    application.Run();
    delete AboutBox;
    delete Form1;
    return 0;
}
