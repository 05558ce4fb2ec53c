// The link's speed: transactions per second against the emulator, the engine's own
// time from a reply byte's arrival to sendcmd's return, and the CPU a long wait costs.

#include "Emulator.h"
#include "PtyPeer.h"
#include "RealWorld.h"

#include "link/OpenComm.h"
#include "link/PacedEventPump.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Discards lines: the engine still builds each one.
struct NullSink {
    long lines = 0;
    q7::LogSink Sink() {
        return [this](std::string_view) { ++lines; };
    }
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// "Erase Screen" round trips through the real port and the emulator.
void BM_EraseTransactionsAgainstEmulator(benchmark::State& state) {
    q7e2e::Emulator emulator({"--model", "dv-128-k1"});
    if (emulator.SlavePath().empty()) {
        state.SkipWithError(emulator.Error().c_str());
        return;
    }
    q7e2e::RealWorld world;
    if (!q7::OpenComm(world.engine, emulator.SlavePath(), 115200).Ok()) {
        state.SkipWithError("the emulator did not answer the autobaud byte");
        return;
    }
    NullSink sink;
    long acks = 0;
    for (auto _ : state) {
        world.engine.sendcmd({'E'}, q7::SendOptions{}, sink.Sink());
        acks += world.engine.LastReply() == q7::ByteString{0x06} ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["acks"] = static_cast<double>(acks);
    world.port.Close();
}
BENCHMARK(BM_EraseTransactionsAgainstEmulator)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0)
    ->UseRealTime();

// A peer on a pseudo-terminal that answers each command byte with 0x06 and notes the
// moment just before its write; sendcmd's return minus that moment is the engine's
// own overhead (pseudo-terminal transfer included).
class AckingPeer {
  public:
    AckingPeer() : m_thread([this] { Run(); }) {}
    ~AckingPeer() {
        m_stop = true;
        m_thread.join();
    }
    const std::string& SlavePath() const { return m_peer.SlavePath(); }
    long Answered() const { return m_answered.load(); }
    Steady::time_point LastReplyAt() const {
        return Steady::time_point(Steady::duration(m_lastReplyAt.load()));
    }

  private:
    void Run() {
        while (!m_stop) {
            pollfd pfd{m_peer.MasterFd(), POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0)
                continue;
            q7::Byte command[64];
            if (::read(m_peer.MasterFd(), command, sizeof command) <= 0)
                continue;
            // Noted before the write: the port may see the byte before this thread runs on.
            m_lastReplyAt = Steady::now().time_since_epoch().count();
            ++m_answered;
            const q7::Byte ack = 0x06;
            if (::write(m_peer.MasterFd(), &ack, 1) != 1)
                --m_answered;
        }
    }

    q7e2e::PtyPeer m_peer;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_answered{0};
    std::atomic<Steady::rep> m_lastReplyAt{0};
    std::thread m_thread;
};

void BM_EngineOverheadPerTransaction(benchmark::State& state) {
    AckingPeer peer;
    q7e2e::RealWorld world;
    if (!world.OpenDirect(peer.SlavePath(), 115200)) {
        state.SkipWithError("could not open the pseudo-terminal");
        return;
    }
    NullSink sink;
    std::vector<double> overheadUs;
    for (auto _ : state) {
        const long before = peer.Answered();
        world.engine.sendcmd({'E'}, q7::SendOptions{}, sink.Sink());
        const auto returned = Steady::now();
        if (peer.Answered() != before + 1 || world.engine.LastReply() != q7::ByteString{0x06}) {
            state.SkipWithError("the peer did not answer in time");
            break;
        }
        const double us =
            std::chrono::duration<double, std::micro>(returned - peer.LastReplyAt()).count();
        overheadUs.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    state.counters["median_us"] = Percentile(overheadUs, 0.5);
    state.counters["p90_us"] = Percentile(overheadUs, 0.9);
    state.counters["max_us"] = Percentile(overheadUs, 1.0);
    world.port.Close();
}
BENCHMARK(BM_EngineOverheadPerTransaction)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

// A silent module: sendcmd waits out a 2 s time-out. The wait must sleep in the
// system, not spin: cpu_percent is this process's CPU time over the wall time.
double ThreadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The least a program can do for one command: one write, one blocking read.
double CClientCpuPerCommand(const std::string& path, int commands) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(fd, TCSANOW, &tio);
    const double start = ThreadCpuSeconds();
    int answered = 0;
    for (int i = 0; i < commands; ++i) {
        const unsigned char command = 'E';
        unsigned char reply = 0;
        if (::write(fd, &command, 1) == 1 && ::read(fd, &reply, 1) == 1 && reply == 0x06)
            ++answered;
    }
    const double spent = ThreadCpuSeconds() - start;
    ::close(fd);
    return answered == commands ? spent / commands : -1;
}

// CPU per "Erase Screen" round trip on this thread (the peer's work not counted):
// the engine through the real port beside the minimal client, against one peer.
// Argument 1: events paced and the port unwatched, as the runner has them; 0: a pass after
// every command, the port watched, as the window has it.
void BM_CpuPerCommandBesideCClient(benchmark::State& state) {
    constexpr int kCommands = 10000;
    const bool paced = state.range(0) != 0;
    AckingPeer peer;
    double engineTotal = 0;
    double clientTotal = 0;
    for (auto _ : state) {
        q7e2e::RealWorld world;
        q7::PacedEventPump pace(world.pump.Real(), world.clock);
        if (paced) {
            world.pump.inner = &pace;
            world.Unwatched();
        }
        if (!world.OpenDirect(peer.SlavePath(), 115200)) {
            state.SkipWithError("could not open the pseudo-terminal");
            return;
        }
        NullSink sink;
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < kCommands; ++i)
            world.engine.sendcmd({'E'}, q7::SendOptions{}, sink.Sink());
        const double engine = (ThreadCpuSeconds() - start) / kCommands;
        world.port.Close();
        const double client = CClientCpuPerCommand(peer.SlavePath(), kCommands);
        if (client <= 0) {
            state.SkipWithError("the minimal client did not get every reply");
            return;
        }
        engineTotal += engine;
        clientTotal += client;
        state.SetIterationTime(engine * kCommands);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["engine_cpu_us"] = 1e6 * engineTotal / n;
    state.counters["c_client_cpu_us"] = 1e6 * clientTotal / n;
    state.counters["x_c_client"] = clientTotal > 0 ? engineTotal / clientTotal : 0;
    state.counters["goal_x"] = 1.3;
}
BENCHMARK(BM_CpuPerCommandBesideCClient)
    ->ArgName("paced")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CpuWhileWaitingOutTimeout(benchmark::State& state) {
    q7e2e::Emulator emulator({"--silent"});
    if (emulator.SlavePath().empty()) {
        state.SkipWithError(emulator.Error().c_str());
        return;
    }
    q7e2e::RealWorld world;
    if (!world.OpenDirect(emulator.SlavePath())) {
        state.SkipWithError("could not open the emulator's port");
        return;
    }
    NullSink sink;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds();
        const auto wallBefore = Steady::now();
        world.engine.sendcmd({'E'}, q7::SendOptions{.timeoutMs = 2000}, sink.Sink());
        cpu += CpuSeconds() - cpuBefore;
        wall += std::chrono::duration<double>(Steady::now() - wallBefore).count();
    }
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["pump_calls_per_s"] =
        wall > 0 ? static_cast<double>(world.pump.calls) / wall : 0;
    world.port.Close();
}
BENCHMARK(BM_CpuWhileWaitingOutTimeout)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
