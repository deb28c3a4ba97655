// The program's start and end around the message loop.
#include "start_up.h"

#include "Unit1.h"
#include "Unit2.h"
#include "platform/application.h"

void StartProgram(TApplication& application, int argc, char* argv[])
{
    // The arguments as the bytes the shell passed: names need not be valid UTF-8.
    application.SetArguments(argc, argv);
    application.SetTitle(QStringLiteral("Ondrivel V1.0"));
    Form1 = new TForm1;
    AboutBox = new TAboutBox;
}

void EndProgram()
{
    delete AboutBox;
    delete Form1;
}
