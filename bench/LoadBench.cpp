// A long script in the main window (offscreen, No Display, real event pump and clock):
// "Put Pixel" commands in runs of 50 000 one after the other in one window, up to
// 1 000 000. Reported after 50 k, 100 k, 200 k, 500 k and 1 M: the time per command and the
// resident memory, beside what the log's lines hold. Flat means the time per command stays the same
// from the first run to the last and the memory grows by the log alone.
//
//   <build>/bin/bench_load

#include "platform/LocalSerialPort.h"
#include "platform/QtEventPump.h"
#include "platform/SteadyClock.h"
#include "sim/ToneGenerator.h"
#include "ui/LogList.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

#include "q7test/Fakes.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

constexpr int kRun = 50000;
constexpr int kRuns = 20;

long ResidentKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void BM_Window1000000Commands(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string toolFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    if (!std::ifstream(toolFolder + "Disp/H/Dv-128-K1.Q7Rom").good()) {
        state.SkipWithError("the bundled ROM image is not beside the benchmark");
        return;
    }
    q7::ByteString bytes;
    for (int i = 0; i < kRun; ++i)
        bytes.insert(bytes.end(), {'P', static_cast<q7::Byte>(i % 128),
                                   static_cast<q7::Byte>(i / 128 % 128), 0xF8, 0x00});
    bytes.push_back(0x0C);
    const std::string script = dir.filePath("load.Q7ScrpObj").toStdString();
    std::ofstream(script, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    for (auto _ : state) {
        q7::QtEventPump pump;
        q7::SteadyClock clock;
        q7::LocalSerialPort port;
        q7test::FakePrompts prompts;
        q7::PlainNumberFormat numbers;
        q7::RecordingTone tone;
        q7::ui::WindowPlatform platform{port, pump, clock, prompts, numbers, tone, {}, toolFolder};
        q7::ui::TForm1 form(platform, false);
        q7::ui::TForm2 settings(form.Settings(), prompts, toolFolder, &form);
        form.SetSettingsDialog(&settings);
        form.show();
        form.findChild<QComboBox*>("ComboBox1")->setEditText("No Display");
        form.findChild<QPushButton*>("Button1")->click();
        QApplication::processEvents();
        double seconds = 0;
        for (int run = 1; run <= kRuns; ++run) {
            prompts.fileAnswers.push_back(script);
            form.findChild<QPushButton*>("Button32")->click();
            const auto start = std::chrono::steady_clock::now();
            form.findChild<QPushButton*>("Button95")->click();
            const double spent =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds += spent;
            QApplication::processEvents();
            if (run != 1 && run != 2 && run != 4 && run != 10 && run != 20)
                continue;
            const q7::LogModel& log = form.Log()->Model();
            std::size_t logBytes = 0;
            for (std::size_t i = 0; i < log.Size(); ++i)
                logBytes += log.Line(i).size() + 12;
            const std::string n = std::to_string(run * kRun / 1000) + "k";
            state.counters["us_per_cmd_" + n] = 1e6 * spent / kRun;
            state.counters["rss_kb_" + n] = static_cast<double>(ResidentKb());
            state.counters["log_kb_" + n] = static_cast<double>(logBytes / 1024);
            state.counters["log_in_memory_kb_" + n] = static_cast<double>(log.MemoryBytes() / 1024);
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kRun * kRuns);
}
BENCHMARK(BM_Window1000000Commands)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
