// The simulator through sendcmd in No Display mode, with the log, on a 240 x 320 panel
// (device class 1). Each benchmark reports the time the same bytes take on the line at
// 282353 baud (10 bits a byte) as "line_us" and the ratio as "times_faster".

#include "commands/GraphicsCommands.h"
#include "commands/TextCommands.h"
#include "link/LogModel.h"
#include "q7test/FakeSimHost.h"
#include "q7test/Fakes.h"
#include "script/ScriptRunner.h"
#include "sim/CommandSimulator.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"
#include "sim/ToneGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using q7::Byte;
using q7::ByteString;

struct SimWorld {
    q7test::FakeWorld w;
    q7::RomImage rom;
    q7::SimPanel panel;
    q7test::FakeSimHost host{w};
    q7::CommandSimulator simulator{
        q7::DisplayState{panel, rom, w.engine.Link(), w.engine.Settings()}, host};
    q7::LogModel log{[](std::string_view t) { return static_cast<int>(t.size()) * 7; }};
    q7::LogSink sink = [this](std::string_view line) { log.Append(line); };

    SimWorld() {
        if (const auto load = q7::load_Rom(Q7_BENCH_ROM, rom); !load) {
            std::fprintf(stderr, "bench_sim: %s\n", load.Message().c_str());
            std::exit(1);
        }
        w.engine.AttachSimulator(&simulator);
        w.engine.Link().deviceClass = 1;
        w.engine.Link().width = w.engine.Link().horizontalResolution = 240;
        w.engine.Link().height = w.engine.Link().verticalResolution = 320;
        panel.SetSize(240, 320);
    }
    void Send(const ByteString& command) { w.engine.sendcmd(command, q7::SendOptions{}, sink); }
    void Forget() {
        // Keeps the recording and the log from growing without bound across iterations.
        if (w.script.recorded.size() > (1u << 24))
            w.script.ClearRecording();
        if (log.Lines().size() > 100000)
            log.Clear();
    }
};

// Adds the line time of one command and how many times faster the simulation is,
// from the wall time the loop took.
void Report(benchmark::State& state, std::chrono::steady_clock::duration spent,
            std::size_t bytesPerCommand, double commandsPerIteration) {
    const double commands = static_cast<double>(state.iterations()) * commandsPerIteration;
    const double simUs = std::chrono::duration<double, std::micro>(spent).count() / commands;
    const double lineUs = static_cast<double>(bytesPerCommand) * 10.0 / 282353.0 * 1e6;
    state.counters["sim_us"] = simUs;
    state.counters["line_us"] = lineUs;
    state.counters["times_faster"] = lineUs / simUs;
    state.SetItemsProcessed(static_cast<std::int64_t>(commands));
}

// Times the benchmark loop on the wall clock.
class LoopTimer {
  public:
    LoopTimer() : m_start(std::chrono::steady_clock::now()) {}
    std::chrono::steady_clock::duration Spent() const {
        return std::chrono::steady_clock::now() - m_start;
    }

  private:
    std::chrono::steady_clock::time_point m_start;
};

ByteString FullScreenImage() {
    ByteString c{'I'};
    q7::Append(c, q7::EncodeX(0, 1));
    q7::Append(c, q7::EncodeY(0, 1));
    q7::Append(c, q7::EncodeX(240, 1));
    q7::Append(c, q7::EncodeY(320, 1));
    c.push_back(0x10); // 16-bit colour
    for (int i = 0; i < 240 * 320; ++i) {
        c.push_back(static_cast<Byte>(i >> 8));
        c.push_back(static_cast<Byte>(i));
    }
    return c;
}

void BM_FullScreenImage(benchmark::State& state) {
    SimWorld s;
    const ByteString image = FullScreenImage();
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(image);
        s.Forget();
    }
    Report(state, timer.Spent(), image.size(), 1);
}
BENCHMARK(BM_FullScreenImage)->Unit(benchmark::kMicrosecond);

void BM_FullScreenRectangle(benchmark::State& state) {
    SimWorld s;
    const ByteString rect = q7::BuildRectangle({{0, 0}, {240, 320}, {0, 200, 80}}, 1);
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(rect);
        s.Forget();
    }
    Report(state, timer.Spent(), rect.size(), 1);
}
BENCHMARK(BM_FullScreenRectangle)->Unit(benchmark::kMicrosecond);

void BM_String44Magnified(benchmark::State& state) {
    SimWorld s;
    const ByteString text = q7::BuildUnformattedString(
        {0, 40, 1, false, {255, 255, 255}, 2, 2, "The quick brown fox jumps over the lazy dog."},
        1);
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(text);
        s.Forget();
    }
    Report(state, timer.Spent(), text.size(), 1);
}
BENCHMARK(BM_String44Magnified)->Unit(benchmark::kMicrosecond);

// The lightest commands show the engine's own cost per transaction.
void BM_PutPixel(benchmark::State& state) {
    SimWorld s;
    const ByteString pixel = q7::BuildPutPixel({{120, 160}, {255, 255, 0}}, 1);
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(pixel);
        s.Forget();
    }
    Report(state, timer.Spent(), pixel.size(), 1);
}
BENCHMARK(BM_PutPixel);

void BM_DiagonalLine(benchmark::State& state) {
    SimWorld s;
    const ByteString line = q7::BuildLine({{0, 0}, {239, 319}, {255, 0, 0}}, 1);
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(line);
        s.Forget();
    }
    Report(state, timer.Spent(), line.size(), 1);
}
BENCHMARK(BM_DiagonalLine);

// 5000 commands of every drawing kind at random places, run as a loaded script.
ByteString MixedScript(std::size_t& bytes) {
    std::mt19937 random(5000);
    auto r = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ByteString script;
    for (int i = 0; i < 5000; ++i) {
        const q7::PcColor colour{static_cast<std::uint8_t>(r(256)),
                                 static_cast<std::uint8_t>(r(256)),
                                 static_cast<std::uint8_t>(r(256))};
        switch (i % 6) {
        case 0:
            q7::Append(script, q7::BuildCircle({r(240), r(320), 1 + r(40), colour}, 1));
            break;
        case 1:
            q7::Append(script, q7::BuildLine({{r(240), r(320)}, {r(240), r(320)}, colour}, 1));
            break;
        case 2:
            q7::Append(script, q7::BuildRectangle({{r(240), r(320)}, {r(240), r(320)}, colour}, 1));
            break;
        case 3:
            q7::Append(script,
                       q7::BuildTriangle(
                           {{r(240), r(320)}, {r(240), r(320)}, {r(240), r(320)}, colour}, 1));
            break;
        case 4:
            q7::Append(script, q7::BuildPutPixel({{r(240), r(320)}, colour}, 1));
            break;
        default:
            q7::Append(script, q7::BuildUnformattedString(
                                   {r(200), r(300), r(4), false, colour, 1, 1, "Hello"}, 1));
            break;
        }
    }
    bytes = script.size();
    script.push_back(0x0C);
    return script;
}

void BM_MixedScript5000(benchmark::State& state) {
    SimWorld s;
    std::size_t bytes = 0;
    const ByteString script = MixedScript(bytes);
    q7::ScriptRunner runner(s.w.engine, s.w.script, s.sink);
    const LoopTimer timer;
    for (auto _ : state) {
        s.w.script.loaded = script;
        s.w.script.nextPos = 1;
        s.w.script.setscrpstat(q7::ScriptStatus::Loaded);
        runner.Run();
        s.Forget();
    }
    // Per command: the average command's line time.
    Report(state, timer.Spent(), bytes / 5000, 5000);
}
BENCHMARK(BM_MixedScript5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
