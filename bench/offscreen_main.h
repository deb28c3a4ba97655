// The main of the benchmarks that need widgets: an offscreen QApplication, then the runs.
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

// Fixtures that hold widgets live in function-local statics, which outlive main and with it
// the QApplication: each registers here how to let them go, which happens when the runs end.
inline std::vector<std::function<void()>>& AtRunsEnd()
{
    static std::vector<std::function<void()>> calls;
    return calls;
}

inline int RunOffscreenBenchmarks(int argc, char** argv)
{
    // No display is needed: everything is laid out and painted offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::function<void()>& call : AtRunsEnd())
        call();
    AtRunsEnd().clear();
    return 0;
}
