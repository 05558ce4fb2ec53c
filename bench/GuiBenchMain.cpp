// Google Benchmark main for benchmarks of widgets: an application object on the
// offscreen platform unless QT_QPA_PLATFORM names another.
#include <QApplication>

#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
