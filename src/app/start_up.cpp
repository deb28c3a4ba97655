// The program's start and end around the message loop.
#include "start_up.h"

#include "Unit1.h"
#include "Unit2.h"
#include "music_stand.h"
#include "platform/application.h"

#include <memory>

namespace {

// The commands for playing from the screen, for the main window's lifetime.
std::unique_ptr<TMusicStand> Stand;

}  // namespace

void StartProgram(TApplication& application, int argc, char* argv[])
{
    // The arguments as the bytes the shell passed: names need not be valid UTF-8.
    application.SetArguments(argc, argv);
    application.SetTitle(QStringLiteral("Ondrivel V1.0"));
    Form1 = new TForm1;
    Stand = std::make_unique<TMusicStand>(*Form1);
    AboutBox = new TAboutBox;
}

void EndProgram()
{
    delete AboutBox;
    Stand.reset();
    delete Form1;
}

TMusicStand& MusicStand()
{
    Q_ASSERT(Stand != nullptr);
    return *Stand;
}
