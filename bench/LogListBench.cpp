// Cost of one log line with a short and with a long log: the list only paints the lines
// in view, so the two should be about the same per line.
#include "ui/LogList.h"

#include <QApplication>
#include <QMainWindow>

#include <benchmark/benchmark.h>

namespace {

void BM_LogLine(benchmark::State& state) {
    QMainWindow window;
    auto* log = new q7::ui::LogList(&window);
    window.setCentralWidget(log->Area());
    window.resize(400, 300);
    window.show();
    for (long i = 0; i < state.range(0); ++i)
        log->LogLine("Circle 0.016 [43 00 40 00 40 00 20 F8 00] <Ack>");
    QApplication::processEvents();
    for (auto _ : state) {
        log->LogLine("Draw Line 0.012 [4C 00 00 00 00 00 7F 00 7F FF FF] <Ack>");
        QApplication::processEvents(); // the repaint belongs to the line's cost
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine)->Arg(10)->Arg(100000);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
