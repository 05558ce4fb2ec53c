// A script of 10 000 "Put Pixel" commands in No Display mode, run by the headless
// runner and by the real main window (offscreen, real event pump and clock), side by
// side. The window's goal: at most 1.5 times the runner's time.
//
//   <build>/bin/bench_window

#include "platform/LocalSerialPort.h"
#include "platform/QtEventPump.h"
#include "platform/SteadyClock.h"
#include "runner/Runner.h"
#include "sim/ToneGenerator.h"
#include "ui/LogList.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui/TForm4.h"

#include "q7test/Fakes.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

constexpr int kCommands = 10000;

// "P" at x, y (one-byte coordinates: the default ROM's panel is 128 wide), red, then
// the exit command.
std::string WriteScript(const QTemporaryDir& dir) {
    q7::ByteString bytes;
    for (int i = 0; i < kCommands; ++i) {
        const q7::Byte x = static_cast<q7::Byte>(i % 128);
        const q7::Byte y = static_cast<q7::Byte>((i / 128) % 128);
        bytes.insert(bytes.end(), {'P', x, y, 0xF8, 0x00});
    }
    bytes.push_back(0x0C);
    const std::string path = dir.filePath("pixels.Q7ScrpObj").toStdString();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct Fixture {
    QTemporaryDir dir;
    std::string script;
    std::string toolFolder;
    bool ok = false;

    Fixture() {
        toolFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
        script = WriteScript(dir);
        ok = dir.isValid() && std::ifstream(toolFolder + "Disp/H/Dv-128-K1.Q7Rom").good();
    }
};

using Seconds = std::chrono::duration<double>;

// The runner as q7trellon-run runs it: the whole run (open, script, close) with its log
// lines going to a buffered file, as stdout into a file or pipe does.
double RunnerOnce(const Fixture& f) {
    q7::QtEventPump pump;
    q7::SteadyClock clock;
    q7::LocalSerialPort port; // never opened: No Display
    q7test::FakePrompts prompts;
    q7::PlainNumberFormat numbers;
    q7::RecordingTone tone;
    q7::Session session(q7::Services{port, pump, clock, prompts, numbers}, tone);
    std::ofstream sinkFile("/dev/null");
    q7::RunnerEnvironment env{
        session,
        f.toolFolder,
        {},
        [&](std::string_view line) { sinkFile << line << '\n'; },
        [](const std::string&) {},
    };
    q7::RunnerOptions options;
    options.steps.push_back({q7::RunnerStep::Kind::Script, {}, f.script});
    const auto start = std::chrono::steady_clock::now();
    const int code = q7::RunHeadless(options, env);
    sinkFile.flush();
    const double spent = Seconds(std::chrono::steady_clock::now() - start).count();
    return code == q7::RunnerOk ? spent : -1;
}

// The main window as the user sees it: shown, open in No Display, the script loaded
// with "Load"; the time is that of the "Run" click, which returns at the script's end.
class Window {
  public:
    explicit Window(const Fixture& f) {
        q7::ui::WindowPlatform platform{port,
                                        pump,
                                        clock,
                                        prompts,
                                        numbers,
                                        tone,
                                        [] { return std::vector<std::string>{}; },
                                        f.toolFolder};
        form = std::make_unique<q7::ui::TForm1>(platform, false);
        settings =
            std::make_unique<q7::ui::TForm2>(form->Settings(), prompts, f.toolFolder, form.get());
        screen = std::make_unique<q7::ui::TForm4>(form.get());
        form->SetSettingsDialog(settings.get());
        form->SetScreenWindow(screen.get());
        form->resize(1200, 800);
        form->show();
        QApplication::processEvents();
        form->findChild<QComboBox*>("ComboBox1")->setEditText("No Display");
        Press("Button1");
        QApplication::processEvents();
    }

    bool Opened() const { return form->Panel().Width() > 0; }

    double RunOnce(const std::string& script) {
        prompts.fileAnswers.push_back(script);
        Press("Button32"); // Load
        const std::size_t before = form->Log()->Model().Size();
        const auto start = std::chrono::steady_clock::now();
        Press("Button95"); // Run
        const double spent = Seconds(std::chrono::steady_clock::now() - start).count();
        // Every command logged one line (plus the exit's).
        if (form->Log()->Model().Size() != before + kCommands + 1)
            return -1;
        return spent;
    }

  private:
    void Press(const char* name) {
        if (auto* button = form->findChild<QPushButton*>(name))
            button->click();
    }

    q7::QtEventPump pump;
    q7::SteadyClock clock;
    q7::LocalSerialPort port; // never opened: No Display
    q7test::FakePrompts prompts;
    q7::PlainNumberFormat numbers;
    q7::RecordingTone tone;
    std::unique_ptr<q7::ui::TForm1> form;
    std::unique_ptr<q7::ui::TForm2> settings;
    std::unique_ptr<q7::ui::TForm4> screen;
};

void BM_Runner10000PutPixel(benchmark::State& state) {
    const Fixture f;
    if (!f.ok) {
        state.SkipWithError("the bundled ROM image is not beside the benchmark");
        return;
    }
    for (auto _ : state) {
        const double spent = RunnerOnce(f);
        if (spent < 0) {
            state.SkipWithError("the runner did not finish the script");
            return;
        }
        state.SetIterationTime(spent);
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_Runner10000PutPixel)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Also runs the runner between the window's runs, in the same process state, so that
// the ratio stands beside the window's time ("x_runner"); "x_runner_alone" is against
// the runner's best time before the window was made.
void BM_Window10000PutPixel(benchmark::State& state) {
    const Fixture f;
    if (!f.ok) {
        state.SkipWithError("the bundled ROM image is not beside the benchmark");
        return;
    }
    // The runner alone, before any window exists, as a process of its own runs it.
    double runnerAlone = 1e9;
    for (int i = 0; i < 5; ++i)
        runnerAlone = std::min(runnerAlone, RunnerOnce(f));
    Window window(f);
    if (!window.Opened()) {
        state.SkipWithError("the window did not open in No Display");
        return;
    }
    double windowTotal = 0;
    double runnerTotal = 0;
    for (auto _ : state) {
        const double spent = window.RunOnce(f.script);
        if (spent < 0) {
            state.SkipWithError("the window did not log every command of the script");
            return;
        }
        state.SetIterationTime(spent);
        windowTotal += spent;
        state.PauseTiming();
        runnerTotal += RunnerOnce(f);
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["window_ms"] = 1e3 * windowTotal / n;
    state.counters["runner_ms"] = 1e3 * runnerTotal / n;
    state.counters["x_runner"] = runnerTotal > 0 ? windowTotal / runnerTotal : 0;
    state.counters["runner_alone_ms"] = 1e3 * runnerAlone;
    state.counters["x_runner_alone"] = runnerAlone > 0 ? windowTotal / n / runnerAlone : 0;
    state.counters["goal_x"] = 1.5;
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_Window10000PutPixel)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
