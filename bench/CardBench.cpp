// Raw sector reads per second against the line limit: every sector costs the 5 command
// bytes and the 512 reply bytes at 10 bits a byte, so the limit is baud / 10 / 517
// sectors a second; line_fraction is the measured rate over it (goal: 0.95).
//
// BM_SectorReadsPacedPeer answers on a pseudo-terminal at the line's own rate (a module
// that wastes no time), so the fraction is what the tool's read loop leaves of the line.
// BM_SectorReadsAgainstEmulator does the same against q7trellon-emu, with --pace when
// the emulator takes it (counter paced = 1); unpaced the pseudo-terminal is far faster
// than any line and the fraction only shows that the tool is not the limit.

#include "Emulator.h"
#include "PtyPeer.h"
#include "RealWorld.h"

#include "card/SectorReader.h"
#include "link/OpenComm.h"

#include <poll.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kBytesPerSector = 5 + 512;

double LineLimit(int baud) {
    return baud / 10.0 / kBytesPerSector;
}

// Answers every "@R" with 512 bytes, sent in 1 ms slices at the line's rate after the
// command's own time on the line.
class PacedSectorPeer {
  public:
    explicit PacedSectorPeer(int baud) : m_baud(baud), m_thread([this] { Run(); }) {}
    ~PacedSectorPeer() {
        m_stop = true;
        m_thread.join();
    }
    const std::string& SlavePath() const { return m_peer.SlavePath(); }

  private:
    Steady::duration ByteTime(double bytes) const {
        return std::chrono::duration_cast<Steady::duration>(
            std::chrono::duration<double>(bytes * 10.0 / m_baud));
    }
    void Run() {
        q7::ByteString pending;
        q7::Byte sector[512];
        for (int i = 0; i < 512; ++i)
            sector[i] = static_cast<q7::Byte>(i);
        while (!m_stop) {
            pollfd pfd{m_peer.MasterFd(), POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0)
                continue;
            q7::Byte in[64];
            const ssize_t n = ::read(m_peer.MasterFd(), in, sizeof in);
            if (n <= 0)
                continue;
            pending.insert(pending.end(), in, in + n);
            while (pending.size() >= 5) {
                pending.erase(pending.begin(), pending.begin() + 5);
                const auto start = Steady::now() + ByteTime(5);
                std::size_t sent = 0;
                while (sent < 512 && !m_stop) {
                    std::this_thread::sleep_until(start + ByteTime(static_cast<double>(sent)));
                    const double due =
                        std::chrono::duration<double>(Steady::now() - start).count() * m_baud /
                        10.0;
                    const std::size_t upTo =
                        std::min<std::size_t>(512, static_cast<std::size_t>(due) + 1);
                    if (upTo > sent && ::write(m_peer.MasterFd(), sector + sent, upTo - sent) > 0)
                        sent = upTo;
                }
            }
        }
    }

    int m_baud;
    q7e2e::PtyPeer m_peer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void ReadSectors(benchmark::State& state, q7::Engine& engine, int baud) {
    long ok = 0;
    const auto start = Steady::now();
    std::uint32_t sector = 0;
    for (auto _ : state) {
        const q7::SectorRead read = q7::ReadSector(
            engine, sector++, q7::SendOptions{.log = false, .showOutcome = false}, {});
        ok += read.Ok() ? 1 : 0;
    }
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    const double rate = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["sectors_per_s"] = rate;
    state.counters["line_limit_per_s"] = LineLimit(baud);
    state.counters["line_fraction"] = rate / LineLimit(baud);
    state.counters["whole_sectors"] = static_cast<double>(ok);
}

void BM_SectorReadsPacedPeer(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    PacedSectorPeer peer(baud);
    q7e2e::RealWorld world;
    if (!world.OpenDirect(peer.SlavePath(), baud)) {
        state.SkipWithError("could not open the pseudo-terminal");
        return;
    }
    ReadSectors(state, world.engine, baud);
    world.port.Close();
}
BENCHMARK(BM_SectorReadsPacedPeer)
    ->Arg(9600)
    ->Arg(115200)
    ->Arg(256000)
    ->Arg(282353)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

void BM_SectorReadsAgainstEmulator(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    bool paced = true;
    auto emulator = std::make_unique<q7e2e::Emulator>(
        std::vector<std::string>{"--model", "dv-128-k1", "--pace"});
    if (emulator->SlavePath().empty()) {
        paced = false; // an emulator without --pace
        emulator =
            std::make_unique<q7e2e::Emulator>(std::vector<std::string>{"--model", "dv-128-k1"});
    }
    if (emulator->SlavePath().empty()) {
        state.SkipWithError(emulator->Error().c_str());
        return;
    }
    q7e2e::RealWorld world;
    if (!q7::OpenComm(world.engine, emulator->SlavePath(), baud).Ok()) {
        state.SkipWithError("the emulator did not answer the autobaud byte");
        return;
    }
    world.engine.Link().baud = baud;
    world.engine.Link().deviceConnected = true;
    ReadSectors(state, world.engine, baud);
    state.counters["paced"] = paced ? 1 : 0;
    world.port.Close();
}
BENCHMARK(BM_SectorReadsAgainstEmulator)
    ->Arg(115200)
    ->Arg(282353)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

} // namespace
