// The log list: the cost of one line with a short and with a very long log (the list
// is virtual, so the two should be about the same), the memory a line costs, and how
// often a burst of lines repaints.
#include "ui/LogList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr const char* kLine = "Draw Line 0.012 [4C 00 00 00 00 00 7F 00 7F FF FF] <Ack>";

// Counts the paints of the list's viewport.
class PaintCounter : public QObject {
  public:
    long paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// One line and one pass of the event loop, as a transaction in a running script.
void BM_LogLine(benchmark::State& state) {
    QMainWindow window;
    auto* log = new q7::ui::LogList(&window);
    window.setCentralWidget(log);
    window.resize(400, 300);
    window.show();
    for (long i = 0; i < state.range(0); ++i)
        log->LogLine("Circle 0.016 [43 00 40 00 40 00 20 F8 00] <Ack>");
    log->ShowPending();
    QApplication::processEvents();
    PaintCounter counter;
    log->viewport()->installEventFilter(&counter);
    QElapsedTimer wall;
    wall.start();
    for (auto _ : state) {
        log->LogLine(kLine);
        QApplication::processEvents(); // a repaint that is due belongs to the line's cost
    }
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    state.SetItemsProcessed(state.iterations());
    state.counters["paints_per_s"] =
        seconds > 0 ? static_cast<double>(counter.paints) / seconds : 0;
    state.counters["bytes_per_line"] =
        static_cast<double>(log->Model().MemoryBytes()) / static_cast<double>(log->Model().Size());
    state.counters["text_bytes_per_line"] = static_cast<double>(std::string(kLine).size());
}
BENCHMARK(BM_LogLine)->Arg(10)->Arg(2'000'000);

// The same with "Log to File" on: each line also written and flushed to a file in the
// system's temporary folder.
void BM_LogLineToFile(benchmark::State& state) {
    QTemporaryDir folder;
    QMainWindow window;
    auto* log = new q7::ui::LogList(&window);
    window.setCentralWidget(log);
    window.resize(400, 300);
    window.show();
    auto file = q7::LiveLogFile::Open((folder.path() + "/live.log").toStdString());
    if (!file) {
        state.SkipWithError(file.Message().c_str());
        return;
    }
    log->SetLiveFile(std::move(file).Value());
    QApplication::processEvents();
    for (auto _ : state) {
        log->LogLine(kLine);
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
    if (!log->LiveFile())
        state.SkipWithError("a write to the log file failed");
}
BENCHMARK(BM_LogLineToFile);

} // namespace
