// main() of the benchmarks that build a window: an offscreen application on
// a private environment, so that no run touches the user's settings.
#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include "support/test_env.h"

int main(int argc, char **argv)
{
    qmtest::usePrivateEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
