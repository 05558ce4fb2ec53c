// Google Benchmark main with an application object for the serial port and the pump.
#include <QCoreApplication>

#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
