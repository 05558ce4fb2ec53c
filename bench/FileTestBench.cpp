// The default "Write Random Fat files + Verify" (20 files, some 2.3 MB each way) against
// the emulator pacing the line at its speed: how long a user waits for it. The files
// go to the card and back through the real serial port; one iteration per speed.
//   <build>/bin/bench_filetest [--benchmark_filter=/282353]

#include "Emulator.h"

#include "diagnostics/CardVerify.h"
#include "platform/LocalSerialPort.h"
#include "platform/QtEventPump.h"
#include "platform/QtNumberFormat.h"
#include "platform/SteadyClock.h"
#include "q7test/Fakes.h"
#include "q7test/ModuleOnPort.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_DefaultFileTest(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    q7e2e::Emulator emulator({"--model", "vireon-240x320", "--pace"});
    if (emulator.SlavePath().empty()) {
        state.SkipWithError(emulator.Error().c_str());
        return;
    }
    q7::LocalSerialPort port;
    q7::QtEventPump pump;
    q7::SteadyClock clock;
    q7test::FakePrompts prompts;
    q7::QtNumberFormat numbers{QLocale::c()};
    q7::Engine engine{q7::Services{port, pump, clock, prompts, numbers}};
    if (!port.Open(emulator.SlavePath()) || !port.ReadSettings() || !port.WriteSettings(baud)) {
        state.SkipWithError("could not open the pseudo-terminal");
        return;
    }
    engine.Link().deviceConnected = true;
    engine.Link().baud = baud;
    q7::TestRandom random;
    q7test::RecordingProgress progress;
    std::vector<std::string> lines;
    const q7::LogSink sink = [&lines](std::string_view line) { lines.emplace_back(line); };
    for (auto _ : state) {
        q7::TestRun run{engine, random, progress, q7::LineLog{sink, {}}};
        const auto start = std::chrono::steady_clock::now();
        const q7::TestOutcome out = q7::WriteRandomFatFiles(run, 20, true, "bench");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (out.kind != q7::TestOutcome::Kind::Passed) {
            state.SkipWithError(lines.empty() ? "failed" : lines.back().c_str());
            return;
        }
    }
}
BENCHMARK(BM_DefaultFileTest)
    ->Arg(282353)
    ->Arg(129032)
    ->Arg(115200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
