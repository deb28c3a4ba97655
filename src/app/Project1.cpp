// The program body: the application title, the two windows, the message loop.
#include "Unit1.h"
#include "Unit2.h"
#include "application.h"
#include "command_line.h"
#include "usage.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    // --help and --version answer on standard output before any window (or display) exists.
    const std::vector<QByteArray> arguments(argv + std::min(argc, 1), argv + argc);
    if (const TInfoRequest request = InfoRequest(arguments); request != TInfoRequest::None) {
        const std::string text = request == TInfoRequest::Help ? UsageText() : VersionText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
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
