// The serial port driver on a pseudo-terminal whose far end this test holds.

#include "PtyPeer.h"
#include "RealWorld.h"

#include "platform/LocalSerialPort.h"
#include "platform/QtDescriptorWatch.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using q7::Byte;
using q7::ByteString;
using q7e2e::PtyPeer;

class SerialPortOnPty : public ::testing::Test {
  protected:
    virtual bool Watched() const { return true; }
    void SetUp() override {
        ASSERT_TRUE(peer.Ok()) << "no pseudo-terminal available";
        watch = std::make_unique<q7e2e::TtyWatch>(peer.SlavePath());
        ASSERT_TRUE(watch->Ok());
        if (Watched())
            port.SetDescriptorWatch(&events); // as the window has it
        const q7::Status opened = port.Open(peer.SlavePath());
        ASSERT_EQ(opened.Code(), 0) << opened.Message();
        ASSERT_TRUE(port.ReadSettings());
        ASSERT_TRUE(port.WriteSettings(9600));
    }
    void TearDown() override {
        port.Close();
        watch.reset();
    }

    // True once the system has carried `count` of the peer's bytes across to the
    // port's side, where a read finds them.
    bool Arrived(std::size_t count) const { return watch->WaitForPending(count, 5s); }

    PtyPeer peer;
    std::unique_ptr<q7e2e::TtyWatch> watch;
    q7::QtDescriptorWatch events;
    q7::LocalSerialPort port;
};

TEST(SerialPortOpen, MissingDeviceFailsWithTheSystemErrorNumber) {
    q7::LocalSerialPort port;
    const q7::Status opened = port.Open("/dev/q7-no-such-port");
    EXPECT_EQ(opened.Code(), ENOENT);
    EXPECT_EQ(opened.Message(), std::strerror(ENOENT));
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPortOpen, FileThatIsNoTerminalIsRefusedAndLeavesThePortClosed) {
    const std::string path = testing::TempDir() + "q7-not-a-tty";
    std::ofstream(path) << "x";
    q7::LocalSerialPort port;
    const q7::Status opened = port.Open(path);
    EXPECT_NE(opened.Code(), 0);
    EXPECT_FALSE(opened.Message().empty());
    EXPECT_FALSE(port.IsOpen());
    std::remove(path.c_str());
}

TEST(SerialPortOpen, PermissionTextNamesTheGroupThatOwnsTheDevice) {
    const std::string path = testing::TempDir() + "q7-owned";
    std::ofstream(path) << "x";
    const std::string text = q7::OpenErrorText(EACCES, path);
    EXPECT_EQ(text.rfind(std::strerror(EACCES), 0), 0u) << text;
    EXPECT_NE(text.find("join the group"), std::string::npos) << text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    std::remove(path.c_str());
    // Other errors keep the system's text alone.
    EXPECT_EQ(q7::OpenErrorText(ENOENT, path), std::strerror(ENOENT));
}

TEST(SerialPortOpen, BareNameIsLookedUpUnderDev) {
    EXPECT_EQ(q7::SerialLocation("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(q7::SerialLocation("/dev/serial/by-id/x"), "/dev/serial/by-id/x");
}

TEST_F(SerialPortOnPty, OpenIsExclusive) {
    q7::LocalSerialPort second;
    const q7::Status opened = second.Open(peer.SlavePath());
    EXPECT_EQ(opened.Code(), EBUSY) << opened.Message();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(opened.Message().empty());
    // The first port is unaffected.
    EXPECT_TRUE(port.IsOpen());
    port.Write(ByteString{0x55});
    EXPECT_EQ(peer.ReadFor(500ms, 1), ByteString{0x55});
}

TEST(SerialPortOpen, CloseGivesTheLineBackItsEarlierSettings) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    q7e2e::TtyWatch holder(peer.SlavePath()); // keeps the line's settings between opens
    ASSERT_TRUE(holder.Ok());
    const q7e2e::TtySettings before = peer.Settings();
    ASSERT_FALSE(before.raw); // a fresh terminal is line by line
    q7::LocalSerialPort port;
    ASSERT_TRUE(port.Open(peer.SlavePath()));
    ASSERT_TRUE(port.WriteSettings(129032));
    EXPECT_TRUE(peer.Settings().raw);
    port.Close();
    const q7e2e::TtySettings after = peer.Settings();
    EXPECT_FALSE(after.raw);
    EXPECT_EQ(after.outSpeed, before.outSpeed);
    // The next user may open it again.
    EXPECT_TRUE(port.Open(peer.SlavePath()));
}

TEST_F(SerialPortOnPty, OpenAgainAfterClose) {
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    const q7::Status opened = port.Open(peer.SlavePath());
    ASSERT_EQ(opened.Code(), 0) << opened.Message();
    EXPECT_TRUE(port.IsOpen());
}

class SerialPortSpeed : public SerialPortOnPty, public ::testing::WithParamInterface<int> {};

TEST_P(SerialPortSpeed, ReachesTheLineAs8N1WithoutFlowControl) {
    const int baud = GetParam();
    ASSERT_TRUE(port.WriteSettings(baud));
    const q7e2e::TtySettings s = peer.Settings();
    EXPECT_EQ(s.outSpeed, static_cast<unsigned>(baud));
    EXPECT_EQ(s.inSpeed, static_cast<unsigned>(baud));
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_FALSE(s.parity);
    EXPECT_FALSE(s.twoStopBits);
    EXPECT_FALSE(s.hardwareFlow);
    EXPECT_FALSE(s.softwareFlow);
    EXPECT_TRUE(s.raw);
    EXPECT_EQ(port.Baud(), baud);
}

// The standard rates, and the two odd rates that the module's fast entries use.
INSTANTIATE_TEST_SUITE_P(Rates, SerialPortSpeed,
                         ::testing::Values(110, 9600, 56000, 115200, 128000, 129032, 256000,
                                           282353));

TEST_F(SerialPortOnPty, SpeedChangeKeepsThePortUsable) {
    ASSERT_TRUE(port.WriteSettings(129032));
    ASSERT_TRUE(port.WriteSettings(9600));
    port.Write(ByteString{0x45});
    EXPECT_EQ(peer.ReadFor(500ms, 1), ByteString{0x45});
}

TEST_F(SerialPortOnPty, RefusesAZeroSpeed) {
    EXPECT_FALSE(port.WriteSettings(0));
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialPortOnPty, WriteHandsEverythingToTheFarEnd) {
    ByteString big(3000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<Byte>(i * 7);
    // The peer drains while the port writes: a pseudo-terminal holds only a few KB.
    ByteString got;
    std::thread reader([&] { got = peer.ReadFor(5s, big.size()); });
    EXPECT_EQ(port.Write(big), static_cast<int>(big.size()));
    port.Flush();
    reader.join();
    EXPECT_EQ(got, big);
}

TEST_F(SerialPortOnPty, NormalReadTakesWhatIsThereUpToTheCount) {
    peer.Write({1, 2, 3, 4, 5});
    ASSERT_TRUE(Arrived(5));
    EXPECT_EQ(port.Read(3), (ByteString{1, 2, 3}));
    EXPECT_EQ(port.Read(10), (ByteString{4, 5}));
}

TEST_F(SerialPortOnPty, NormalReadWithNothingThereComesBackEmpty) {
    // One byte ends after about 2 ms, 500 bytes after about 501 ms.
    EXPECT_TRUE(port.Read(1).empty());
    EXPECT_TRUE(port.Read(500).empty());
    EXPECT_TRUE(port.IsOpen());
    EXPECT_FALSE(port.TakeDeviceLost());
}

TEST_F(SerialPortOnPty, NormalReadGathersBytesThatComeWithShortGaps) {
    // Gaps well below the 300 ms between two bytes, all inside the 501 ms of a
    // 500-byte read: one read returns them together.
    std::thread feeder([&] {
        for (Byte b : {Byte{0x10}, Byte{0x11}, Byte{0x12}}) {
            peer.Write({b});
            std::this_thread::sleep_for(60ms);
        }
    });
    const ByteString got = port.Read(500);
    feeder.join();
    EXPECT_EQ(got, (ByteString{0x10, 0x11, 0x12}));
}

TEST_F(SerialPortOnPty, NormalReadEndsAfterSilenceBetweenTwoBytes) {
    // 450 ms after the first byte is past the 300 ms between bytes (but inside the
    // 501 ms in all): the second byte is left for the next read.
    std::thread feeder([&] {
        peer.Write({0x20});
        std::this_thread::sleep_for(450ms);
        peer.Write({0x21});
    });
    const ByteString first = port.Read(500);
    feeder.join();
    EXPECT_EQ(first, ByteString{0x20});
    ASSERT_TRUE(Arrived(1));
    EXPECT_EQ(port.Read(500), ByteString{0x21});
}

TEST_F(SerialPortOnPty, QuickReadReturnsWhatIsThereAndNothingMore) {
    port.SetReadMode(q7::ReadMode::Quick);
    EXPECT_EQ(port.GetReadMode(), q7::ReadMode::Quick);
    EXPECT_TRUE(port.Read(64).empty());
    ByteString block(10);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<Byte>(0xA0 + i);
    peer.Write(block);
    ASSERT_TRUE(Arrived(10));
    EXPECT_EQ(port.Read(4), (ByteString{0xA0, 0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(port.Read(100).size(), 6u);
    EXPECT_TRUE(port.Read(100).empty());
}

TEST_F(SerialPortOnPty, DiscardDropsPendingInput) {
    peer.Write({1, 2, 3});
    ASSERT_TRUE(Arrived(3));
    port.Discard();
    EXPECT_TRUE(port.Read(10).empty());
    // The link works afterwards.
    peer.Write({4});
    ASSERT_TRUE(Arrived(1));
    EXPECT_EQ(port.Read(1), ByteString{4});
}

TEST_F(SerialPortOnPty, LineControlAndErrorsAreHarmlessWithoutModemLines) {
    // A pseudo-terminal has no modem lines and no error counters.
    port.SetDtr(false);
    port.SetRts(false);
    port.SetDtr(true);
    port.SetRts(true);
    EXPECT_EQ(port.ReadAndClearLineErrors(), 0u);
    // It reports no modem line states rather than made-up ones.
    EXPECT_FALSE(port.ReadModemLines().has_value());
    EXPECT_TRUE(port.IsOpen());
    EXPECT_FALSE(port.TakeDeviceLost());
    port.Write(ByteString{0x7A});
    EXPECT_EQ(peer.ReadFor(500ms, 1), ByteString{0x7A});
}

TEST_F(SerialPortOnPty, IdleInputIsNoticedOnceAndTakenWithoutWaiting) {
    int notices = 0;
    port.SetInputNotifier([&] { ++notices; });
    EXPECT_TRUE(port.TakeWaiting(100).empty());
    peer.Write({0x06, 0x41});
    // The event loop moves the bytes into the port and queues one notice for them.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (notices == 0 && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(notices, 1);
    peer.Write({0x42});
    ASSERT_TRUE(Arrived(1));
    // Held by the port and held by the system, up to the count, in order.
    EXPECT_EQ(port.TakeWaiting(2), (ByteString{0x06, 0x41}));
    EXPECT_EQ(port.TakeWaiting(100), ByteString{0x42});
    EXPECT_TRUE(port.TakeWaiting(100).empty());
    port.Close();
    EXPECT_TRUE(port.TakeWaiting(100).empty());
    EXPECT_FALSE(port.ReadModemLines().has_value());
}

TEST_F(SerialPortOnPty, ClosedPortDoesNothing) {
    port.Close();
    EXPECT_EQ(port.Write(ByteString{1}), 0);
    EXPECT_TRUE(port.Read(5).empty());
    EXPECT_FALSE(port.ReadSettings());
    EXPECT_FALSE(port.WriteSettings(9600));
    EXPECT_FALSE(port.TakeDeviceLost());
    port.Discard();
    port.Flush();
    port.SetDtr(true);
}

TEST_F(SerialPortOnPty, VanishedDeviceIsReportedOnceAndReadsReturnAtOnce) {
    peer.Hangup();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(port.Read(1).empty());
    EXPECT_TRUE(port.IsOpen()); // until the owner closes it
    EXPECT_TRUE(port.TakeDeviceLost());
    EXPECT_FALSE(port.TakeDeviceLost());
    // Lost: reads find nothing, a write hands nothing over.
    EXPECT_TRUE(port.Read(500).empty());
    EXPECT_EQ(port.Write(ByteString{1, 2}), 0);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortOnPty, LossWhileIdleNotifiesOnceWithoutFlooding) {
    int notified = 0;
    port.SetLossNotifier([&] { ++notified; });
    peer.Hangup();
    // The window keeps running its event loop; the hang-up must not keep waking it.
    const auto until = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(notified, 1);
    // The notice leaves the report to the owner, who closes the link.
    EXPECT_TRUE(port.TakeDeviceLost());
    EXPECT_FALSE(port.TakeDeviceLost());
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, 1);
}

TEST_F(SerialPortOnPty, EngineClosesTheLinkOnceWhenTheDeviceVanishesMidWait) {
    port.Close();
    q7e2e::RealWorld world;
    ASSERT_TRUE(world.OpenDirect(peer.SlavePath()));
    int lossLines = 0;
    world.pump.onPump = [&] {
        if (world.pump.calls == 20)
            peer.Hangup();
    };
    // "Sound Note" waits up to 500 s for its reply.
    world.Send({'N', 0x00, 0x40, 0x01, 0xF4});
    for (const std::string& line : world.log.lines)
        lossLines += line == "Device lost on " + peer.SlavePath() + ": the port was closed" ? 1 : 0;
    EXPECT_EQ(lossLines, 1);
    EXPECT_FALSE(world.port.IsOpen());
    // The wait ended with the loss: a few reads of about 2 ms each, not a spin.
    EXPECT_LT(world.pump.calls, 2000);
    ASSERT_FALSE(world.log.lines.empty());
    EXPECT_NE(world.log.lines.back().find("<Device lost>"), std::string::npos)
        << world.log.lines.back();
    world.Send({'E'});
    EXPECT_NE(world.LastLine().find("<No Display>"), std::string::npos) << world.LastLine();
}

// Without a watch (the runner, the Python module) the port takes nothing in while idle;
// every read looks at the line itself, and finds a loss there.
class UnwatchedSerialPortOnPty : public SerialPortOnPty {
  protected:
    bool Watched() const override { return false; }
};

TEST_F(UnwatchedSerialPortOnPty, ReadsTakeWhatWaitsWithoutAnEventLoop) {
    peer.Write({1, 2, 3, 4, 5});
    ASSERT_TRUE(Arrived(5));
    QCoreApplication::processEvents();
    EXPECT_EQ(port.HeldInput(), 0u);
    EXPECT_EQ(port.Read(3), (ByteString{1, 2, 3}));
    port.SetReadMode(q7::ReadMode::Quick);
    EXPECT_EQ(port.Read(10), (ByteString{4, 5}));
    peer.Write({6, 7});
    ASSERT_TRUE(Arrived(2));
    port.Discard();
    EXPECT_TRUE(port.Read(10).empty());
}

// Right before a command the engine looks at waiting input and then discards. Only a
// discard at once on a look that found nothing is spared its own look: bytes that come
// after the look are still dropped by a discard that comes later.
TEST_F(UnwatchedSerialPortOnPty, DiscardAfterAnEmptyLookStillDropsWhatCameSince) {
    EXPECT_TRUE(port.TakeWaiting(100).empty());
    peer.Write({0x15, 0x15});
    ASSERT_TRUE(Arrived(2));
    std::this_thread::sleep_for(1ms); // well past the moment the look stands for
    port.Discard();
    port.SetReadMode(q7::ReadMode::Quick);
    EXPECT_TRUE(port.Read(10).empty());
    port.SetReadMode(q7::ReadMode::Normal);
    // At once on an empty look, with nothing come since: nothing to drop, the link works.
    EXPECT_TRUE(port.TakeWaiting(100).empty());
    port.Discard();
    peer.Write({0x06});
    ASSERT_TRUE(Arrived(1));
    EXPECT_EQ(port.Read(1), ByteString{0x06});
}

TEST_F(UnwatchedSerialPortOnPty, VanishedDeviceIsFoundByTheNextRead) {
    int notified = 0;
    port.SetLossNotifier([&] { ++notified; });
    peer.Hangup();
    EXPECT_TRUE(port.Read(1).empty());
    EXPECT_TRUE(port.TakeDeviceLost());
    EXPECT_FALSE(port.TakeDeviceLost());
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, 0); // nobody to call it from an event loop
    EXPECT_EQ(port.Write(ByteString{1}), 0);
}

} // namespace

namespace {

// A device that keeps sending while nobody reads: the event loop runs (as it does
// while a transfer waits) and the port's held input stops at its cap, with one line
// for the log, instead of taking all the device sends.
TEST_F(SerialPortOnPty, InputHeldWhileTheEventLoopRunsStopsAtItsCap) {
    std::vector<std::string> notices;
    port.SetNoticeLog([&](std::string_view line) { notices.emplace_back(line); });
    const int flags = ::fcntl(peer.MasterFd(), F_GETFL);
    ASSERT_EQ(::fcntl(peer.MasterFd(), F_SETFL, flags | O_NONBLOCK), 0);
    const std::vector<char> chunk(64 * 1024, 'x');
    const std::size_t target = 3 * q7::LocalSerialPort::kMaxHeldInput;
    std::size_t sent = 0;
    const auto until = std::chrono::steady_clock::now() + 3s;
    int stalls = 0;
    while (sent < target && stalls < 200 && std::chrono::steady_clock::now() < until) {
        const ssize_t n = ::write(peer.MasterFd(), chunk.data(), chunk.size());
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            stalls = 0;
        } else {
            ++stalls; // the system holds all it will: let the port's reader run
            std::this_thread::sleep_for(1ms);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_LE(port.HeldInput(), q7::LocalSerialPort::kMaxHeldInput);
    EXPECT_LT(sent, target);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], q7::HeldInputFullText(q7::LocalSerialPort::kMaxHeldInput));
    // What is held still reads back in order.
    port.SetReadMode(q7::ReadMode::Quick);
    EXPECT_EQ(port.Read(4), (ByteString{'x', 'x', 'x', 'x'}));
}

} // namespace
