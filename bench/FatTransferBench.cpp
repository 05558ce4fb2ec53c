// FAT file transfers against the emulator: the data phase of a 256 KiB write and read
// with blocks of 50 and the double acknowledgement, as a fraction of what the line
// carries (rate / 10 bytes a second). Goal: 95 % both ways. The emulator paces the line
// at its speed with --pace; one that does not know the option runs unpaced, which the
// label says (the fraction then shows the tool's own cost, not the line's).

#include "Emulator.h"

#include "card/FatCommands.h"
#include "card/FatFileRead.h"
#include "card/FatFileWrite.h"
#include "link/OpenComm.h"
#include "platform/QtEventPump.h"
#include "platform/QtNumberFormat.h"
#include "platform/QtSerialPort.h"
#include "platform/SteadyClock.h"
#include "q7test/Fakes.h"
#include "q7test/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

using Steady = std::chrono::steady_clock;

constexpr std::size_t kFileBytes = 256 * 1024;
constexpr int kBlock = 50;

// The real port, noting when the data phase (the quick read mode) writes first and
// last receives a byte.
class TimingPort : public q7::SerialPort {
  public:
    q7::QtSerialPort real;
    std::optional<Steady::time_point> firstWrite;
    Steady::time_point lastByte{};

    void Reset() { firstWrite.reset(); }
    double PhaseSeconds() const {
        return firstWrite ? std::chrono::duration<double>(lastByte - *firstWrite).count() : 0.0;
    }

    int Open(const std::string& name, std::string& errorText) override {
        return real.Open(name, errorText);
    }
    bool IsOpen() const override { return real.IsOpen(); }
    void Close() override { real.Close(); }
    bool ReadSettings() override { return real.ReadSettings(); }
    bool WriteSettings(int baud) override { return real.WriteSettings(baud); }
    void SetReadMode(q7::ReadMode mode) override { real.SetReadMode(mode); }
    q7::ReadMode GetReadMode() const override { return real.GetReadMode(); }
    int Write(std::span<const q7::Byte> bytes) override {
        if (real.GetReadMode() == q7::ReadMode::Quick && !firstWrite)
            firstWrite = Steady::now();
        return real.Write(bytes);
    }
    q7::ByteString Read(int maxCount) override {
        q7::ByteString got = real.Read(maxCount);
        if (!got.empty() && real.GetReadMode() == q7::ReadMode::Quick)
            lastByte = Steady::now();
        return got;
    }
    void Discard() override { real.Discard(); }
    void Flush() override { real.Flush(); }
    void SetDtr(bool on) override { real.SetDtr(on); }
    void SetRts(bool on) override { real.SetRts(on); }
    unsigned ReadAndClearLineErrors() override { return real.ReadAndClearLineErrors(); }
    bool TakeDeviceLost() override { return real.TakeDeviceLost(); }
};

struct World {
    TimingPort port;
    q7::QtEventPump pump;
    q7::SteadyClock clock;
    q7test::FakePrompts prompts;
    q7::QtNumberFormat numbers{QLocale::c()};
    q7test::VectorLog log;
    q7::Engine engine{q7::Services{port, pump, clock, prompts, numbers}};
};

// Paced when the emulator takes --pace; otherwise unpaced.
std::unique_ptr<q7e2e::Emulator> StartEmulator(bool& paced) {
    auto emulator = std::make_unique<q7e2e::Emulator>(
        std::vector<std::string>{"--model", "vireon-240x320", "--pace"});
    paced = !emulator->SlavePath().empty();
    if (!paced)
        emulator = std::make_unique<q7e2e::Emulator>(
            std::vector<std::string>{"--model", "vireon-240x320"});
    return emulator;
}

void BM_FatTransfer(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const bool reading = state.range(1) != 0;
    bool paced = false;
    const auto emulator = StartEmulator(paced);
    if (emulator->SlavePath().empty()) {
        state.SkipWithError(emulator->Error().c_str());
        return;
    }
    World world;
    if (!q7::OpenComm(world.engine, emulator->SlavePath(), baud).ok) {
        state.SkipWithError("the emulator did not answer the autobaud byte");
        return;
    }
    world.engine.Link().baud = baud;
    q7test::TempDir dir;
    q7::ByteString data(kFileBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<q7::Byte>(i * 7 + i / 251);
    const std::string in = dir.WriteFile("in.bin", data);
    const std::string out = dir.File("out.bin");
    q7::NoProgress progress;
    const q7::Byte handshake = q7::BuildWriteHandshake(kBlock, false, true);
    // The card file the reads fetch.
    if (reading && !q7::WriteFatFile(world.engine, in, handshake, "BENCH.BIN", progress, true,
                                     false, world.log.Sink())) {
        state.SkipWithError("the file did not reach the card");
        return;
    }
    double phases = 0;
    for (auto _ : state) {
        world.port.Reset();
        const q7::Status done = reading
                                    ? q7::ReadFatFile(world.engine, out, kBlock, "BENCH.BIN",
                                                      progress, true, false, true, world.log.Sink())
                                    : q7::WriteFatFile(world.engine, in, handshake, "BENCH.BIN",
                                                       progress, true, false, world.log.Sink());
        if (!done) {
            state.SkipWithError(done.Message().c_str());
            return;
        }
        const double seconds = world.port.PhaseSeconds();
        state.SetIterationTime(seconds);
        phases += seconds;
    }
    const double perSecond = static_cast<double>(kFileBytes) * state.iterations() / phases;
    state.counters["bytes_per_s"] = perSecond;
    state.counters["line_fraction"] = perSecond / (baud / 10.0);
    state.SetLabel(std::string(reading ? "read" : "write") + (paced ? ", paced" : ", unpaced"));
    world.port.Close();
}
BENCHMARK(BM_FatTransfer)
    ->ArgNames({"baud", "read"})
    ->Args({256000, 0})
    ->Args({256000, 1})
    ->Args({282353, 0})
    ->Args({282353, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
