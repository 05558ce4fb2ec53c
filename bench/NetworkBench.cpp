// The network port against the local one: the same emulator reached through its
// pseudo-terminal and through ser2net's RFC 2217 accepter on the loopback.
//
// BM_SingleByteCommandsRfc2217VsLocal: "Erase Screen" round trips a second on both;
// ratio is the network's rate over the local one (goal: at least 0.5). ser2net runs
// with chardelay off, as it should in front of a module (see the README).
// BM_SectorReadsRfc2217VsLocal: raw sector reads at a paced line speed on both (the
// card's bulk transfer in this tree); ratio is the network's throughput over the local
// one (goal: at least 0.9, the line being the limit on both).
// Both skip when ser2net is not installed.

#include "Emulator.h"
#include "RealWorld.h"
#include "Ser2net.h"

#include "card/SectorReader.h"
#include "link/OpenComm.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using Steady = std::chrono::steady_clock;

struct Setup {
    std::unique_ptr<q7e2e::Emulator> emulator;
    std::unique_ptr<q7e2e::Ser2net> bridge;
    std::string error;
};

Setup Start(const std::vector<std::string>& options, int baud) {
    Setup s;
    if (q7e2e::Ser2netPath().empty()) {
        s.error = "ser2net is not installed";
        return s;
    }
    s.emulator = std::make_unique<q7e2e::Emulator>(options);
    if (s.emulator->SlavePath().empty()) {
        s.error = s.emulator->Error();
        return s;
    }
    s.bridge = std::make_unique<q7e2e::Ser2net>(s.emulator->SlavePath(), baud);
    if (!s.bridge->Ok())
        s.error = s.bridge->Error();
    return s;
}

// Runs `work` on a link opened on `name` for about `seconds`; the count per second.
template <typename Work>
double RatePerSecond(const std::string& name, int baud, double seconds, Work work,
                     std::string& error) {
    q7e2e::RealWorld world;
    if (!q7::OpenComm(world.engine, name, baud).Ok()) {
        error = "no answer to the autobaud byte on " + name;
        return 0;
    }
    world.engine.Link().deviceConnected = true;
    long count = 0;
    const auto start = Steady::now();
    double spent = 0;
    while (spent < seconds) {
        count += work(world.engine);
        spent = std::chrono::duration<double>(Steady::now() - start).count();
    }
    world.port.Close();
    return static_cast<double>(count) / spent;
}

long EraseOnce(q7::Engine& engine) {
    const q7::Transaction t = engine.sendcmd({'E'}, q7::SendOptions{}, {});
    return t.Acked() ? 1 : 0;
}

long SectorOnce(q7::Engine& engine) {
    const q7::SectorRead read = q7::ReadSector(engine, 0, q7::SendOptions{}, {});
    return read.kind == q7::SectorRead::Kind::Ok ? 512 : 0;
}

template <typename Work>
void Compare(benchmark::State& state, const std::vector<std::string>& options, int baud,
             double seconds, Work work, const char* unit) {
    Setup s = Start(options, baud);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    double local = 0, network = 0;
    std::string error;
    for (auto _ : state) {
        local = RatePerSecond(s.emulator->SlavePath(), baud, seconds, work, error);
        network = RatePerSecond(s.bridge->Rfc2217Name(), baud, seconds, work, error);
    }
    if (!error.empty() || local <= 0) {
        state.SkipWithError(error.empty() ? "nothing got through locally" : error.c_str());
        return;
    }
    state.counters[std::string("local_") + unit] = local;
    state.counters[std::string("rfc2217_") + unit] = network;
    state.counters["ratio"] = network / local;
}

// Arg 0: the emulator answers at once (the pseudo-terminal's own speed, the hardest
// case for the bridge's extra hops); 1: paced at the line's 115200 bit/s.
void BM_SingleByteCommandsRfc2217VsLocal(benchmark::State& state) {
    std::vector<std::string> options{"--model", "dv-128-k1"};
    if (state.range(0) != 0)
        options.push_back("--pace");
    Compare(state, options, 115200, 3.0, EraseOnce, "per_s");
}
BENCHMARK(BM_SingleByteCommandsRfc2217VsLocal)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SectorReadsRfc2217VsLocal(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    Compare(state, {"--model", "dv-128-k1", "--pace"}, baud, 3.0, SectorOnce, "bytes_per_s");
}
BENCHMARK(BM_SectorReadsRfc2217VsLocal)
    ->Arg(115200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
