// The program body: the application title, the two windows, the message loop.
#include "platform/application.h"
#include "platform/display.h"
#include "command_line.h"
#include "start_up.h"
#include "usage.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Qt's platform aborts the program when it finds no display: before Qt starts, the program
// says so in one line instead, and main ends with 1.
bool ReportUnreachableDisplay(const TDisplayCheck& display)
{
    if (display.Reachable())
        return false;
    std::fputs("ondrivel: cannot open a display (DISPLAY or WAYLAND_DISPLAY)\n", stderr);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    // --help and --version answer on standard output before any window (or display) exists.
    const std::vector<QByteArray> arguments(argv + std::min(argc, 1), argv + argc);
    if (const TInfoRequest request = InfoRequest(arguments); request != TInfoRequest::None) {
        const std::string text = request == TInfoRequest::Help ? UsageText() : VersionText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    TDisplayCheck display;  // its X connection stays until Qt's own stands
    if (ReportUnreachableDisplay(display))
        return 1;
    // Qt is handed the program's name alone: its own options ("-style", "-reverse",
    // "-platform" and the rest) would take words out of the file name, or let an argument
    // load plugins and style sheets. Qt's configuration comes from the environment.
    static char fallbackName[] = "ondrivel";
    char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, qtArgv);
    display.Release();
    TApplication application;
    StartProgram(application, argc, argv);
    application.Run();
    EndProgram();
    return 0;
}
