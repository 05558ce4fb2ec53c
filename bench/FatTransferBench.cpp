// FAT file transfers: the data phase of a 256 KiB write and read with blocks of 50 and
// the double acknowledgement, as a fraction of what the line carries (rate / 10 bytes a
// second). Goal: 95 % both ways.
//
// BM_FatTransfer runs against the emulator, which paces the line at its speed with
// --pace; one that does not know the option runs unpaced, which the label says (the
// fraction then shows how far the tool outruns the line, not the line's share).
// BM_FatTransferPacedPeer runs against the emulator's module model behind a pseudo-
// terminal in this process, which delivers and sends every byte no faster than the
// line's 10 bits would take: the share of the line the tool reaches.

#include "Emulator.h"
#include "ModuleModel.h"
#include "PtyPeer.h"

#include "card/FatCommands.h"
#include "card/FatFileRead.h"
#include "card/FatFileWrite.h"
#include "link/OpenComm.h"
#include "platform/LocalSerialPort.h"
#include "platform/QtEventPump.h"
#include "platform/QtNumberFormat.h"
#include "platform/SteadyClock.h"
#include "q7test/Fakes.h"
#include "q7test/TempDir.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

constexpr std::size_t kFileBytes = 256 * 1024;
constexpr int kBlock = 50;

// The real port, noting when the data phase (the quick read mode) writes first and
// last receives a byte.
class TimingPort : public q7::SerialPort {
  public:
    q7::LocalSerialPort real;
    std::optional<Steady::time_point> firstWrite;
    Steady::time_point lastByte{};

    void Reset() { firstWrite.reset(); }
    double PhaseSeconds() const {
        return firstWrite ? std::chrono::duration<double>(lastByte - *firstWrite).count() : 0.0;
    }

    q7::Status Open(const std::string& name) override { return real.Open(name); }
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

// The module model on the master side of a pseudo-terminal, paced as a line: a byte from
// the PC is in the module one byte time after the one before it at the earliest, and a
// reply byte leaves one byte time after what caused it and after the reply byte before
// it. The module itself answers at once.
class PacedPeer {
  public:
    // moduleDoubleAck: on a write with bit 6 of the handshake clear and 1 < b < n, the
    // module grants two blocks at the start and then stays one block ahead (it leaves
    // out the acknowledgement that would grant the last block), as the module side of
    // "Double Ack to begin Xmit" does.
    PacedPeer(int baud, bool moduleDoubleAck)
        : m_byte(std::chrono::nanoseconds(10'000'000'000LL / baud)), m_doubleAck(moduleDoubleAck),
          m_model(*q7emu::FindProfile("vireon-240x320")), m_thread([this] { Run(); }) {}
    ~PacedPeer() {
        m_stop = true;
        m_thread.join();
    }
    const std::string& SlavePath() const { return m_pty.SlavePath(); }

  private:
    struct Timed {
        Steady::time_point due;
        q7::Byte byte;
    };

    void Run() {
        ::prctl(PR_SET_TIMERSLACK, 1UL); // wake-ups to the microsecond
        const int fd = m_pty.MasterFd();
        Steady::time_point lastIn{}, lastOut{};
        while (!m_stop) {
            const auto now = Steady::now();
            q7::Byte buffer[4096];
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                for (ssize_t i = 0; i < n; ++i) {
                    // The byte is in the module once its 10 bits have passed; the model may
                    // see it now, as long as nothing it answers leaves before that.
                    lastIn = std::max(now, lastIn) + m_byte;
                    for (const q7emu::Framed& unit :
                         m_model.Receive(std::span<const q7::Byte>(&buffer[i], 1))) {
                        for (q7::Byte b : AheadByOne(unit)) {
                            lastOut = std::max(lastIn, lastOut) + m_byte;
                            m_out.push_back({lastOut, b});
                        }
                    }
                }
            }
            q7::ByteString send;
            while (!m_out.empty() && m_out.front().due <= now) {
                send.push_back(m_out.front().byte);
                m_out.pop_front();
            }
            if (!send.empty() && ::write(fd, send.data(), send.size()) < 0)
                return;
            // Sleep until the next byte is due or input comes, at most 2 ms.
            auto next = now + std::chrono::milliseconds(2);
            if (!m_out.empty())
                next = std::min(next, m_out.front().due);
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(next - now);
            if (wait.count() > 0) {
                timespec ts{0, static_cast<long>(wait.count())};
                pollfd in{fd, POLLIN, 0};
                ::ppoll(&in, 1, &ts, nullptr);
            }
        }
    }

    // The model's reply, changed for the double acknowledgement on writes.
    q7::ByteString AheadByOne(const q7emu::Framed& unit) {
        const q7::ByteString& c = unit.command;
        if (c.size() > 3 && c[0] == '@' && c[1] == 't' && unit.reply == q7::ByteString{0x06}) {
            const unsigned block = c[2] & 0x3F;
            const auto nameEnd = std::find(c.begin() + 3, c.end(), q7::Byte{0});
            std::uint64_t size = 0;
            for (auto it = nameEnd + 1; it < c.end() && it < nameEnd + 5; ++it)
                size = size << 8 | *it;
            m_blocksLeft = 0;
            if (m_doubleAck && (c[2] & 0x40) == 0 && block > 1 && block < size) {
                m_blocksLeft = static_cast<long>((size + block - 1) / block);
                return {0x06, 0x06};
            }
            return unit.reply;
        }
        if (m_blocksLeft > 0 && !unit.reply.empty()) {
            // After each block; the one before the last is already granted.
            if (--m_blocksLeft == 1)
                return {};
        }
        return unit.reply;
    }

    q7e2e::PtyPeer m_pty;
    std::chrono::nanoseconds m_byte;
    bool m_doubleAck;
    long m_blocksLeft = 0;
    q7emu::ModuleModel m_model;
    std::deque<Timed> m_out;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One file written (or first written, then read), timed by the port.
std::optional<std::string> RunTransfers(benchmark::State& state, World& world, bool reading) {
    q7test::TempDir dir;
    q7::ByteString data(kFileBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<q7::Byte>(i * 7 + i / 251);
    const std::string in = dir.WriteFile("in.bin", data);
    const std::string out = dir.File("out.bin");
    q7::NoProgress progress;
    const q7::Byte handshake = q7::BuildWriteHandshake(kBlock, false, true);
    if (reading && !q7::WriteFatFile(world.engine, in, handshake, "BENCH.BIN", progress, true,
                                     false, world.log.Sink()))
        return "the file did not reach the card";
    double phases = 0;
    for (auto _ : state) {
        world.port.Reset();
        const q7::Status done = reading
                                    ? q7::ReadFatFile(world.engine, out, kBlock, "BENCH.BIN",
                                                      progress, true, false, true, world.log.Sink())
                                    : q7::WriteFatFile(world.engine, in, handshake, "BENCH.BIN",
                                                       progress, true, false, world.log.Sink());
        if (!done)
            return done.Message();
        const double seconds = world.port.PhaseSeconds();
        state.SetIterationTime(seconds);
        phases += seconds;
    }
    const double perSecond = static_cast<double>(kFileBytes) * state.iterations() / phases;
    const int baud = world.engine.Link().baud;
    state.counters["bytes_per_s"] = perSecond;
    state.counters["line_fraction"] = perSecond / (baud / 10.0);
    return std::nullopt;
}

void BM_FatTransferPacedPeer(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const bool reading = state.range(1) != 0;
    const bool moduleDoubleAck = state.range(2) != 0;
    PacedPeer peer(baud, moduleDoubleAck);
    World world;
    if (!world.port.Open(peer.SlavePath()) || !world.port.ReadSettings() ||
        !world.port.WriteSettings(baud)) {
        state.SkipWithError("could not open the pseudo-terminal");
        return;
    }
    world.engine.Link().portName = peer.SlavePath();
    world.engine.Link().deviceConnected = true;
    world.engine.Link().baud = baud;
    if (const auto error = RunTransfers(state, world, reading)) {
        state.SkipWithError(error->c_str());
        return;
    }
    state.SetLabel(std::string(reading ? "read" : "write") + ", paced peer" +
                   (moduleDoubleAck ? ", module double ack" : ", module single ack"));
    world.port.Close();
}
BENCHMARK(BM_FatTransferPacedPeer)
    ->ArgNames({"baud", "read", "moduleDoubleAck"})
    ->Args({256000, 0, 0})
    ->Args({256000, 0, 1})
    ->Args({256000, 1, 0})
    ->Args({282353, 0, 0})
    ->Args({282353, 0, 1})
    ->Args({282353, 1, 0})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
    if (!q7::OpenComm(world.engine, emulator->SlavePath(), baud).Ok()) {
        state.SkipWithError("the emulator did not answer the autobaud byte");
        return;
    }
    world.engine.Link().baud = baud;
    if (const auto error = RunTransfers(state, world, reading)) {
        state.SkipWithError(error->c_str());
        return;
    }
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
