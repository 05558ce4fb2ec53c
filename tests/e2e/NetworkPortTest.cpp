// The tool's link over the network: ser2net in front of the emulator's pseudo-terminal,
// reached as rfc2217:// and as tcp://, through the same port the window opens.

#include "Emulator.h"
#include "LoopbackPort.h"
#include "RealWorld.h"
#include "Ser2net.h"

#include "card/SectorTransfers.h"
#include "connection/IdentifyDevice.h"
#include "connection/LinkSequences.h"
#include "link/OpenComm.h"
#include "platform/NetworkSerialPort.h"
#include "q7test/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using q7::ByteString;
using q7e2e::Emulator;
using q7e2e::Ser2net;

// The size test must come first: with a tail longer than the text, the subtraction would wrap
// around and compare() would throw std::out_of_range.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Gives whatever the file holds at the moment of the call. The tests use it on the trace while the
// emulator is still running, so they see the commands recorded so far.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class Bridge { Rfc2217, Tcp };

// Supplies the last part of each test's name, as in
// "Bridges/NetworkLink.OpensIdentifiesAndSends/Tcp".
std::string BridgeName(const ::testing::TestParamInfo<Bridge>& info) {
    return info.param == Bridge::Rfc2217 ? "Rfc2217" : "Tcp";
}

class NetworkLink : public ::testing::TestWithParam<Bridge> {
  protected:
    // The emulator, then ser2net in front of it at `baud`.
    void Start(std::vector<std::string> options, int baud = 9600) {
        if (q7e2e::Ser2netPath().empty())
            GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net); the network "
                            "port is not tested end to end";
        options.insert(options.end(), {"--trace", trace});
        emulator = std::make_unique<Emulator>(std::move(options));
        ASSERT_FALSE(emulator->SlavePath().empty()) << emulator->Error();
        bridge = std::make_unique<Ser2net>(emulator->SlavePath(), baud);
        ASSERT_TRUE(bridge->Ok()) << bridge->Error();
        name = GetParam() == Bridge::Rfc2217 ? bridge->Rfc2217Name() : bridge->TcpName();
    }
    void TearDown() override {
        world.port.Close();
        bridge.reset();
        emulator.reset();
        std::remove(trace.c_str());
    }
    void Open(int baud = 9600) {
        const q7::Status result = q7::OpenComm(world.engine, name, baud);
        ASSERT_TRUE(result.Ok()) << name << ": " << result.Code() << " " << result.Message();
        world.engine.Link().deviceConnected = true;
    }

    // The pid separates test processes running side by side, and the fixture's address separates
    // fixtures alive at the same time within one process.
    const std::string trace = testing::TempDir() + "q7-net-trace-" + std::to_string(::getpid()) +
                              "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt";
    std::unique_ptr<Emulator> emulator;
    std::unique_ptr<Ser2net> bridge;
    std::string name;
    q7e2e::RealWorld world;
};

TEST_P(NetworkLink, OpensIdentifiesAndSends) {
    ASSERT_NO_FATAL_FAILURE(Start({"--model", "dv-128-k1"}));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Open());
    const q7::IdentifyResult id = q7::IdentifyOnPort(world.engine, world.log.Sink(), [] {});
    EXPECT_TRUE(id.identified);
    EXPECT_FALSE(id.statusLine.empty());
    EXPECT_TRUE(world.port.IsOpen());

    world.Send({'E'});
    EXPECT_TRUE(EndsWith(world.LastLine(), " [45] <Ack>")) << world.LastLine();
    // A reply of several bytes, and a command with 0xFF in it (doubled on an rfc2217
    // line, as it is on the way back).
    world.Send({'V', 0x00});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<00 11 12 28 28>")) << world.LastLine();
    // The trace is checked as well as the log: the log shows what the tool meant to send, the
    // trace what came out behind the bridge, where each 0xFF must be single again.
    world.Send({'C', 0x40, 0x40, 0x10, 0xFF, 0xFF});
    EXPECT_TRUE(EndsWith(world.LastLine(), "[43 40 40 10 FF FF] <Ack>")) << world.LastLine();
    EXPECT_NE(ReadText(trace).find("43 40 40 10 FF FF"), std::string::npos);
    EXPECT_TRUE(world.prompts.messages.empty());
}

TEST_P(NetworkLink, SectorsMakeTheRoundTrip) {
    ASSERT_NO_FATAL_FAILURE(Start({"--model", "dv-128-k1"}));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Open(115200));
    q7test::TempDir dir;
    // Every byte value, 0xFF runs included, over two and a half sectors.
    ByteString data(1280);
    // The i >> 8 term makes the sectors differ. As 31 * 512 is a multiple of 256, bytes 1 and 513
    // would otherwise both be 31; with it they are 31 and 33, so swapped or repeated sectors show
    // up in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = i % 7 == 0 ? 0xFF : static_cast<q7::Byte>(i * 31 + (i >> 8));
    const std::string source = dir.WriteFile("out.bin", data);
    ASSERT_TRUE(q7::WriteSectors(world.engine, source, 100, world.log.Sink()).Ok());
    const std::string copy = dir.File("back.bin");
    ASSERT_TRUE(q7::ReadSectors(world.engine, copy, 100, 3, false, world.log.Sink()).Ok());
    // 1280 bytes fill sectors 100 and 101 and half of 102. Reading three whole sectors gives 1536
    // bytes, so the last 256 are expected to be zero.
    ByteString expected = data;
    expected.resize(3 * 512, 0x00);
    EXPECT_EQ(q7test::TempDir::Read(copy), expected);
}

TEST_P(NetworkLink, SpeedChangeReachesTheLineOrIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Start({"--model", "dv-128-k1"}));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Open());
    const bool changed = q7::ChangeSpeed(world.engine, "115200", world.log.Sink());
    // RFC 2217 can ask the far end to change its line speed, while a plain TCP stream carries data
    // only. The same call must therefore succeed on one bridge and be refused on the other.
    if (GetParam() == Bridge::Rfc2217) {
        EXPECT_TRUE(changed);
        EXPECT_EQ(world.LastLine(), "Set Comm Speed 115200 <Ack>");
        EXPECT_EQ(world.engine.Link().baud, 115200);
        EXPECT_TRUE(world.prompts.messages.empty());
        // The module switched, and the bridge's line followed: the next command still
        // gets its answer.
        EXPECT_NE(ReadText(trace).find("speed 115200"), std::string::npos) << ReadText(trace);
        world.Send({'E'});
        EXPECT_TRUE(EndsWith(world.LastLine(), " [45] <Ack>")) << world.LastLine();
    } else {
        EXPECT_FALSE(changed);
        ASSERT_EQ(world.prompts.messages.size(), 1u);
        EXPECT_NE(world.prompts.messages[0].find("not possible"), std::string::npos);
        // The refusal is both shown to the user and logged, with the same text.
        EXPECT_EQ(world.LastLine(), world.prompts.messages[0]);
        // The module was not told: it still answers at the old speed.
        EXPECT_EQ(ReadText(trace).find("51 0D"), std::string::npos);
        EXPECT_EQ(world.engine.Link().baud, 9600);
        world.Send({'E'});
        EXPECT_TRUE(EndsWith(world.LastLine(), " [45] <Ack>")) << world.LastLine();
    }
}

TEST_P(NetworkLink, ABridgeStoppedMidTransferIsALostDevice) {
    // Paced at 9600, 40 sectors take about 20 s: the bridge goes well before the end.
    ASSERT_NO_FATAL_FAILURE(Start({"--model", "dv-128-k1", "--pace"}));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Open());
    // Taken after Open(), so the time spent on connecting does not count towards the 1.5 s before
    // the bridge is killed.
    const auto start = std::chrono::steady_clock::now();
    bool stopped = false;
    world.pump.onPump = [&] {
        // The hook runs again and again during the transfer; the flag makes sure the bridge is
        // killed once.
        if (!stopped && std::chrono::steady_clock::now() - start > 1500ms) {
            stopped = true;
            bridge->Kill();
        }
    };
    q7test::TempDir dir;
    const std::string copy = dir.File("back.bin");
    const q7::TransferEnd end = q7::ReadSectors(world.engine, copy, 0, 40, false, world.log.Sink());
    // The hook refers to locals of this test, and world outlives them, so it is removed as soon as
    // the transfer is over.
    world.pump.onPump = nullptr;
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(end.Ok());
    // Well below the 20 s or so of a full transfer, so a read that carried on regardless of the
    // loss would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(world.port.IsOpen());
    EXPECT_TRUE(world.engine.LinkLost());
    // One line says so, however many reads noticed it.
    const std::string lost = q7::DeviceLostText(name);
    EXPECT_EQ(std::count(world.log.lines.begin(), world.log.lines.end(), lost), 1)
        << ::testing::PrintToString(world.log.lines);
    // The old file is not replaced by a part of the sectors.
    EXPECT_FALSE(std::filesystem::exists(copy));
    // Later commands find no port.
    world.Send({'E'});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<No Display>")) << world.LastLine();
}

TEST_P(NetworkLink, AConnectionDroppedWhileIdleIsNoticedWithoutACommand) {
    ASSERT_NO_FATAL_FAILURE(Start({"--model", "dv-128-k1"}));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Open());
    int notified = 0;
    // As the window has it: told once, then it closes the link.
    world.port.SetLossNotifier([&] {
        ++notified;
        world.engine.CheckDeviceLost();
    });
    bridge->Kill();
    // No command is running that would pump events, so the test turns the event loop itself until
    // the notice comes or 5 s have passed.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (notified == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Ten more rounds give a second, unwanted notice the chance to arrive; it would raise the
    // count to 2.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(world.port.IsOpen());
    // Comparing the whole log also proves that nothing else was logged, neither by the opening nor
    // by the loss.
    EXPECT_EQ(world.log.lines, std::vector<std::string>{q7::DeviceLostText(name)});
}

#ifdef Q7_RUNNER_PATH
// The runner opens what the window opens: the name decides the port.
TEST_P(NetworkLink, TheRunnerOpensTheNetworkName) {
    ASSERT_NO_FATAL_FAILURE(Start({"--model", "dv-128-k1"}));
    if (IsSkipped())
        return;
    // The runner is a process of its own and makes the connection itself, so this test does not
    // call Open(). The "45" it is given is the hex form of 'E'.
    QProcess runner;
    runner.start(QString::fromUtf8(Q7_RUNNER_PATH),
                 {"--port", QString::fromStdString(name), "--speed", "115200", "--send", "45"});
    ASSERT_TRUE(runner.waitForFinished(30000));
    const std::string out = runner.readAllStandardOutput().toStdString();
    EXPECT_EQ(runner.exitCode(), 0) << out << runner.readAllStandardError().toStdString();
    EXPECT_NE(out.find("[45] <Ack>"), std::string::npos) << out;
    EXPECT_NE(out.find(name + " Closed"), std::string::npos) << out;
}
#endif

INSTANTIATE_TEST_SUITE_P(Bridges, NetworkLink, ::testing::Values(Bridge::Rfc2217, Bridge::Tcp),
                         BridgeName);

TEST(NetworkPort, RefusalsAreOpenErrorsWithTheirReason) {
    q7e2e::RealWorld world;
    struct Case {
        std::string name;
        std::string text;
    };
    // Nothing listens on port 1 of the loopback.
    for (const Case& c : {Case{"rfc2217://127.0.0.1:1", "cannot connect to 127.0.0.1:1"},
                          Case{"tcp://127.0.0.1", "tcp://HOST:PORT"},
                          Case{"rfc2217://no-such-host.invalid:4000", "cannot find the host"}}) {
        const q7::Status result = q7::OpenComm(world.engine, c.name, 9600);
        EXPECT_FALSE(result.Ok()) << c.name;
        EXPECT_NE(result.Code(), 0) << c.name;
        EXPECT_NE(result.Code(), q7::kErrorNoAutobaud) << c.name;
        EXPECT_NE(result.Message().find(c.text), std::string::npos)
            << c.name << ": " << result.Message();
        EXPECT_FALSE(world.port.IsOpen());
    }
}

// A hostile peer: accepts every connection on the loopback and sends without end, after
// accepting the serial port options when asked to.
class FloodServer {
  public:
    explicit FloodServer(bool acceptComPort) : m_acceptComPort(acceptComPort) {
        m_listen = q7e2e::ListenOnLoopback(8, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FloodServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }

  private:
    void Serve() {
        const std::vector<unsigned char> block(65536, 0x55);
        std::vector<int> clients;
        while (!m_stop) {
            pollfd pfd{m_listen, POLLIN, 0};
            if (::poll(&pfd, 1, 0) > 0) {
                const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) {
                    if (m_acceptComPort) {
                        const unsigned char accept[] = {255, 253, 44, 255, 251, 44};
                        ::send(fd, accept, sizeof accept, MSG_NOSIGNAL);
                    }
                    clients.push_back(fd);
                }
            }
            bool sent = false;
            for (const int fd : clients)
                sent |= ::send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
            if (!sent)
                std::this_thread::sleep_for(1ms);
        }
        for (const int fd : clients)
            ::close(fd);
    }

    bool m_acceptComPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A peer that never stops sending is refused at the open with the reason, at once: no
// drain of the connection waits for it to pause.
TEST(NetworkPort, APeerThatNeverPausesFailsTheOpen) {
    for (const bool rfc2217 : {false, true}) {
        q7e2e::RealWorld world;
        FloodServer server(rfc2217);
        ASSERT_NE(server.Port(), 0);
        const std::string name = std::string(rfc2217 ? "rfc2217" : "tcp") +
                                 "://127.0.0.1:" + std::to_string(server.Port());
        const q7::Status result = q7::OpenComm(world.engine, name, 9600);
        EXPECT_FALSE(result.Ok()) << name;
        EXPECT_NE(result.Message().find("sends without a pause"), std::string::npos)
            << name << ": " << result.Message();
        EXPECT_FALSE(world.port.IsOpen()) << name;
    }
}

// Right before a command the engine looks at waiting input and then discards: bytes that
// come after a look that found nothing are still dropped by a discard that comes later.
TEST(NetworkPort, DiscardAfterAnEmptyLookStillDropsWhatCameSince) {
    int listening = 0;
    const int listener = q7e2e::ListenOnLoopback(1, listening);
    ASSERT_GE(listener, 0);
    q7::NetworkSerialPort port;
    ASSERT_TRUE(port.Open("tcp://127.0.0.1:" + std::to_string(listening)));
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    const auto send = [peer](std::initializer_list<unsigned char> bytes) {
        const std::vector<unsigned char> data(bytes);
        ASSERT_EQ(::send(peer, data.data(), data.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(data.size()));
        std::this_thread::sleep_for(5ms); // across the loopback, and past the look
    };
    EXPECT_TRUE(port.TakeWaiting(100).empty());
    send({0x15, 0x15});
    port.Discard();
    port.SetReadMode(q7::ReadMode::Quick);
    EXPECT_TRUE(port.Read(10).empty());
    send({0x06});
    EXPECT_EQ(port.Read(10), q7::ByteString{0x06});
    port.Close();
    ::close(peer);
    ::close(listener);
}

// A port server that accepts the serial port options, reports its modem lines at once
// and, when told, sends line data while the tool is idle. It keeps what the tool sent.
class ModemServer {
  public:
    ModemServer() {
        m_listen = q7e2e::ListenOnLoopback(1, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ModemServer() {
        Stop();
        ::close(m_listen);
    }
    int Port() const { return m_port; }
    void SendData() { m_sendData = true; }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // What the tool sent, once the server has stopped.
    const std::vector<unsigned char>& Received() const { return m_received; }

  private:
    void Serve() {
        pollfd pfd{m_listen, POLLIN, 0};
        if (::poll(&pfd, 1, 5000) <= 0)
            return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        // DO COM-PORT-OPTION, then NOTIFY-MODEMSTATE: carrier, DSR and CTS on, RI off.
        const unsigned char hello[] = {255, 253, 44, 255, 250, 44, 107, 0xB0, 255, 240};
        ::send(fd, hello, sizeof hello, MSG_NOSIGNAL);
        while (!m_stop) {
            if (m_sendData.exchange(false)) {
                const unsigned char data[] = {0x41, 0x42};
                ::send(fd, data, sizeof data, MSG_NOSIGNAL);
            }
            pollfd in{fd, POLLIN, 0};
            if (::poll(&in, 1, 5) > 0) {
                unsigned char buffer[256];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0)
                    break;
                m_received.insert(m_received.end(), buffer, buffer + n);
            }
        }
        ::close(fd);
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sendData{false};
    std::vector<unsigned char> m_received;
    std::thread m_thread;
};

TEST(NetworkPort, ModemLinesAndIdleInputOfAPortServer) {
    ModemServer server;
    ASSERT_NE(server.Port(), 0);
    q7::QtDescriptorWatch watch; // as the window has it
    q7::NetworkSerialPort port;
    port.SetDescriptorWatch(&watch);
    const q7::Status opened = port.Open("rfc2217://127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_TRUE(opened.Ok()) << opened.Message();
    const std::optional<q7::ModemLines> lines = port.ReadModemLines();
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (q7::ModemLines{.cts = true, .dsr = true, .dcd = true, .ri = false}));

    int notices = 0;
    port.SetInputNotifier([&] { ++notices; });
    server.SendData();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (notices == 0 && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(port.TakeWaiting(100), (ByteString{0x41, 0x42}));
    EXPECT_TRUE(port.TakeWaiting(100).empty());
    port.Close();
    EXPECT_FALSE(port.ReadModemLines().has_value());

    // The tool asked to hear of all four lines, and of the carrier's changes.
    server.Stop();
    const std::vector<unsigned char> mask = {255, 250, 44, 11, 0xF8, 255, 240};
    const std::vector<unsigned char>& sent = server.Received();
    EXPECT_NE(std::search(sent.begin(), sent.end(), mask.begin(), mask.end()), sent.end());
}

} // namespace
