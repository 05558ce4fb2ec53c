// The emulator as a visible module (--show) and as a module on the network (--listen).

#include "ControlClient.h"
#include "Emulator.h"
#include "RealWorld.h"
#include "Ser2net.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using q7e2e::Emulator;

// The size check must come first: for a two-character text and a three-character tail the
// subtraction would wrap around and compare would throw std::out_of_range.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The test's environment without any display.
QProcessEnvironment NoDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, since a value such as offscreen would let Qt open a window with no
    // display, and the refusal expected of --show would not come.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    return env;
}

// What a running process has mapped (its libraries among it).
std::string MapsOf(qint64 pid) {
    // Files under /proc report no useful size, so the text is read to its end. A process that is
    // gone gives an empty string, which a caller must tell apart from a library that is not
    // mapped.
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(VisibleEmulator, HeadlessNeedsNoDisplayAndShowSaysWhyItCannot) {
    {
        Emulator headless({"--model", "dv-128-k1"}, NoDisplay());
        ASSERT_FALSE(headless.SlavePath().empty()) << headless.Error();
        // The window's toolkit stays unloaded without --show.
        const std::string maps = MapsOf(headless.Pid());
        // The emulator's own name must be in the map first; with an empty text the checks below
        // would pass without having looked at anything.
        ASSERT_NE(maps.find("q7trellon-emu"), std::string::npos);
        for (const char* library : {"libQt6Gui", "libQt6Widgets", "libq7emushow"})
            EXPECT_EQ(maps.find(library), std::string::npos) << library;
        q7e2e::RealWorld world;
        ASSERT_TRUE(world.OpenDirect(headless.SlavePath()));
        world.Send({'E'});
        EXPECT_TRUE(EndsWith(world.LastLine(), " [45] <Ack>")) << world.LastLine();
        world.port.Close();
    }
    Emulator shown({"--show"}, NoDisplay());
    EXPECT_TRUE(shown.SlavePath().empty());
    EXPECT_NE(shown.Error().find("--show needs a display"), std::string::npos) << shown.Error();
}

TEST(VisibleEmulator, AWatchedModuleAnswersAndItsTouchCommandsWait) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    Emulator emulator({"--model", "dv-128-k1", "--show", "--zoom", "2"}, env);
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    q7e2e::RealWorld world;
    ASSERT_TRUE(world.OpenDirect(emulator.SlavePath()));
    world.Send({'E'});
    EXPECT_TRUE(EndsWith(world.LastLine(), " [45] <Ack>")) << world.LastLine();
    world.Send({'J', 0x08}); // the buttons now: none held
    EXPECT_TRUE(EndsWith(world.LastLine(), " [4A 08] <00>")) << world.LastLine();
    // Nobody touches the panel: "Wait until Touch" is still waiting when the tool gives up.
    world.Send({'o', 0x00});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<No response>")) << world.LastLine();
    // The wait given up above must not block the module: the same command with another parameter
    // is still answered, with four zero bytes as no touch took place.
    world.Send({'o', 0x04});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<00 00 00 00>")) << world.LastLine();
    EXPECT_NE(MapsOf(emulator.Pid()).find("libq7emushow.so"), std::string::npos);
    world.port.Close();
    EXPECT_TRUE(emulator.Running());
}

TEST(VisibleEmulator, TheWindowAndTheControlSocketWorkTogether) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const std::string socket =
        testing::TempDir() + "q7-control-" + std::to_string(::getpid()) + ".sock";
    Emulator emulator({"--show", "--control", socket}, env);
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    q7e2e::ControlClient control(socket);
    ASSERT_TRUE(control.Connected());
    q7e2e::RealWorld world;
    ASSERT_TRUE(world.OpenDirect(emulator.SlavePath()));
    // While "Wait until Touch" waits, the socket touches the watched panel.
    bool touched = false;
    // Send does not return until the reply or the timeout, so the touch is made from the pump
    // hook, which runs on this thread during the wait. Any other reply leaves touched false and
    // the next pump asks again; after the first ok the hook does nothing more.
    world.pump.onPump = [&] {
        if (!touched)
            touched = control.Ask(R"({"op":"touch","x":7,"y":9})") == R"({"ok":true})";
    };
    world.Send({'o', 0x00}, 5000);
    world.pump.onPump = nullptr;
    EXPECT_TRUE(touched);
    // Each coordinate comes back as two bytes, high byte first: x 7 is 00 07 and y 9 is 00 09.
    EXPECT_TRUE(EndsWith(world.LastLine(), "<00 07 00 09>")) << world.LastLine();
    world.port.Close();
}

TEST(VisibleEmulator, ListensForOneTcpHostBesidesTheTerminal) {
    const int port = q7e2e::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string trace =
        testing::TempDir() + "q7-listen-trace-" + std::to_string(::getpid()) + ".txt";
    Emulator emulator({"--listen", std::to_string(port), "--trace", trace});
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    const std::string name = "tcp://127.0.0.1:" + std::to_string(port);

    q7e2e::RealWorld host;
    ASSERT_TRUE(host.OpenDirect(name));
    host.Send({'V', 0x00});
    EXPECT_TRUE(EndsWith(host.LastLine(), "<00 11 12 28 28>")) << host.LastLine();
    // A second host is turned away while the first is connected: its port is lost.
    q7e2e::RealWorld second;
    // Opening succeeds even for the host that is turned away, because the connection itself is
    // made; the loss shows at the first command.
    ASSERT_TRUE(second.OpenDirect(name));
    second.Send({'E'});
    EXPECT_TRUE(EndsWith(second.LastLine(), "<Device lost>")) << second.LastLine();
    // The terminal still serves, and the first host too.
    q7e2e::RealWorld local;
    ASSERT_TRUE(local.OpenDirect(emulator.SlavePath()));
    local.Send({'E'});
    EXPECT_TRUE(EndsWith(local.LastLine(), " [45] <Ack>")) << local.LastLine();
    host.Send({'E'});
    EXPECT_TRUE(EndsWith(host.LastLine(), " [45] <Ack>")) << host.LastLine();
    host.port.Close();
    local.port.Close();
    // The trace is read after Stop, which waits for the emulator to write and close it; read
    // earlier, the last lines could be absent.
    emulator.Stop();
    std::ifstream in(trace);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("connected"), std::string::npos) << text;
    EXPECT_NE(text.find("turned away"), std::string::npos) << text;
    std::remove(trace.c_str());
}

// Raw bytes to and from a descriptor: the terminal's slave side or a TCP socket.
struct RawPeer {
    int fd = -1;
    // The peer owns its descriptor, so leaving a scope is also how a test disconnects a host.
    ~RawPeer() {
        if (fd >= 0)
            ::close(fd);
    }
    static int Tcp(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    // A partial write counts as failure, as it would leave a command cut at an unknown place.
    bool Write(const std::vector<unsigned char>& bytes) const {
        return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // What comes within timeoutMs, up to `count` bytes.
    std::vector<unsigned char> Read(std::size_t count, int timeoutMs = 5000) const {
        std::vector<unsigned char> got;
        using Steady = std::chrono::steady_clock;
        // One deadline covers the whole read, so bytes that trickle in do not extend it.
        const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
            pollfd p{fd, POLLIN, 0};
            // The check on the time left has to stand before poll, which takes a negative timeout
            // as waiting without end.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            unsigned char buffer[4096];
            // Asking for no more than is still wanted leaves later bytes for the next Read: with 3
            // of 5 bytes got, at most 2 are taken.
            const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
};

TEST(VisibleEmulator, TheTerminalAndTheTcpHostAreFramedApart) {
    const int port = q7e2e::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    Emulator emulator({"--listen", std::to_string(port)});
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    RawPeer terminal{::open(emulator.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
    ASSERT_GE(terminal.fd, 0);
    // Half a text from the terminal ("S" on the class-0 panel: x, y, colours, font).
    ASSERT_TRUE(terminal.Write({'S', 4, 4, 0x02, 0xFF, 0xFF, 1, 1, 'H'}));
    {
        RawPeer host{RawPeer::Tcp(port)};
        ASSERT_GE(host.fd, 0);
        ASSERT_TRUE(host.Write({'V', 0x00}));
        // The terminal's text is still open here. Were both inputs collected in one buffer, this
        // command would be taken as characters of that text and the five-byte reply would not
        // come.
        EXPECT_EQ(host.Read(5), (std::vector<unsigned char>{0x00, 0x11, 0x12, 0x28, 0x28}));
        ASSERT_TRUE(host.Write({'S', 1})); // and leaves with half a command of its own
    }
    // The terminal's text goes on where it stopped.
    ASSERT_TRUE(terminal.Write({'i', 0x00}));
    // One acknowledge answers the whole text, H from the first write and i from the second, ended
    // by the zero byte. The exchange after it shows that the host's unfinished command left
    // nothing in the terminal's input.
    EXPECT_EQ(terminal.Read(1), std::vector<unsigned char>{0x06});
    ASSERT_TRUE(terminal.Write({'V', 0x00}));
    EXPECT_EQ(terminal.Read(5), (std::vector<unsigned char>{0x00, 0x11, 0x12, 0x28, 0x28}));
}

TEST(VisibleEmulator, AHostThatDoesNotReadIsLetGoAndTheTerminalIsServed) {
    const int port = q7e2e::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    Emulator emulator({"--listen", std::to_string(port)});
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    RawPeer host{RawPeer::Tcp(port)};
    ASSERT_GE(host.fd, 0);
    ::fcntl(host.fd, F_SETFL, ::fcntl(host.fd, F_GETFL) | O_NONBLOCK);
    // Sector reads, 512 bytes back for every 5 sent, none of them read.
    std::vector<unsigned char> reads;
    // The buffer holds 20000 commands of 5 bytes, 100000 bytes in all, which together ask for
    // 10240000 bytes of replies.
    for (int i = 0; i < 20000; ++i)
        reads.insert(reads.end(), {'@', 'R', 0, 0, 1});
    RawPeer terminal{::open(emulator.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
    ASSERT_GE(terminal.fd, 0);
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::seconds(20);
    bool letGo = false;
    std::size_t sent = 0;
    while (!letGo && Steady::now() < deadline) {
        // Partial sends are resumed where they stopped, so commands stay whole across them and
        // across the buffer's end: after 100003 bytes the next send starts at offset 3 and offers
        // 99997 bytes.
        const ssize_t n = ::send(host.fd, reads.data() + sent % reads.size(),
                                 reads.size() - sent % reads.size(), MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN)
            letGo = true; // reset by the emulator
        // POLLERR and POLLHUP are reported whatever events are asked for; the zero timeout looks
        // without waiting.
        pollfd p{host.fd, POLLOUT, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)))
            letGo = true;
        // The terminal is answered all along.
        ASSERT_TRUE(terminal.Write({'E'}));
        // An emulator stuck writing to the silent host would leave this read empty after its 5
        // seconds and end the test.
        ASSERT_EQ(terminal.Read(1), std::vector<unsigned char>{0x06});
    }
    EXPECT_TRUE(letGo) << sent << " bytes sent";
    EXPECT_TRUE(emulator.Running());
}

} // namespace
