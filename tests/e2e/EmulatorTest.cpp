// The tool's link, with the real serial port, against the module emulator.

#include "Emulator.h"
#include "PtyPeer.h"
#include "RealWorld.h"

#include "link/OpenComm.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using q7::ByteString;
using q7e2e::Emulator;

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class EmulatorLink : public ::testing::Test {
  protected:
    void Start(std::vector<std::string> options) {
        emulator = std::make_unique<Emulator>(std::move(options));
        ASSERT_FALSE(emulator->SlavePath().empty()) << emulator->Error();
        path = emulator->SlavePath();
    }
    void TearDown() override {
        world.port.Close();
        emulator.reset();
    }
    std::string TracePath() const {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        // The pid keeps two runs of the suite on one machine apart.
        return testing::TempDir() + "q7-trace-" + std::to_string(::getpid()) + "-" + name + ".txt";
    }

    std::unique_ptr<Emulator> emulator;
    std::string path;
    q7e2e::RealWorld world;
};

TEST_F(EmulatorLink, OpenCommSucceedsAndCommandsGetTheirReplies) {
    ASSERT_NO_FATAL_FAILURE(Start({"--model", "dv-128-k1"}));
    const q7::Status result = q7::OpenComm(world.engine, path, 9600);
    ASSERT_TRUE(result.Ok()) << result.Code() << " " << result.Message();
    EXPECT_EQ(result.Code(), 0);
    EXPECT_TRUE(world.port.IsOpen());
    EXPECT_TRUE(world.prompts.messages.empty());
    // The autobaud exchange logs nothing.
    EXPECT_TRUE(world.log.lines.empty());

    world.Send({'E'});
    EXPECT_EQ(world.LastLine().rfind("Erase Screen ", 0), 0u) << world.LastLine();
    EXPECT_TRUE(EndsWith(world.LastLine(), " [45] <Ack>")) << world.LastLine();

    // A five-byte data reply, read one byte at a time.
    world.Send({'V', 0x00});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<00 11 12 28 28>")) << world.LastLine();

    world.engine.ClosePort();
    world.Send({'E'});
    EXPECT_EQ(world.LastLine(), "Erase Screen 0.000 [45] <No Display>");
}

TEST_F(EmulatorLink, MissingDeviceFailsAtOnceWithTheSystemErrorNumber) {
    const q7::Status result = q7::OpenComm(world.engine, "/dev/q7-missing-port", 9600);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Code(), ENOENT);
    EXPECT_EQ(result.Message(), std::strerror(ENOENT));
    EXPECT_FALSE(world.port.IsOpen());
    EXPECT_TRUE(world.prompts.messages.empty());
}

class AutobaudRefused : public EmulatorLink, public ::testing::WithParamInterface<const char*> {};

TEST_P(AutobaudRefused, FiveAttemptsThenNoAutobaudAndNoPort) {
    const std::string trace = TracePath();
    ASSERT_NO_FATAL_FAILURE(Start({GetParam(), "--trace", trace}));
    const q7::Status result = q7::OpenComm(world.engine, path, 9600);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Code(), -11); // "Autobaud failed"
    EXPECT_FALSE(world.port.IsOpen());
    emulator->Stop();
    EXPECT_EQ(ReadLines(trace), std::vector<std::string>(5, "55"));
}

INSTANTIATE_TEST_SUITE_P(Faults, AutobaudRefused, ::testing::Values("--nak", "--garbage"),
                         [](const auto& info) { return std::string(info.param + 2); });

TEST_F(EmulatorLink, SilentModuleGivesNoResponse) {
    ASSERT_NO_FATAL_FAILURE(Start({"--silent"}));
    ASSERT_TRUE(world.OpenDirect(path));
    world.Send({'E'});
    EXPECT_TRUE(EndsWith(world.LastLine(), " [45] <No response>")) << world.LastLine();
    EXPECT_TRUE(world.engine.LastReply().empty());
    EXPECT_TRUE(world.port.IsOpen());
}

TEST_F(EmulatorLink, ModuleThatStopsAnsweringAfterSomeCommands) {
    ASSERT_NO_FATAL_FAILURE(Start({"--drop-after", "2"}));
    ASSERT_TRUE(q7::OpenComm(world.engine, path, 9600).Ok());
    world.Send({'E'});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<Ack>")) << world.LastLine();
    world.Send({'E'});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<No response>")) << world.LastLine();
}

struct DelayCase {
    const char* name;
    const char* delayMs;
    q7::CommandBytes command;
    const char* outcome;
};

void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyDelay : public EmulatorLink, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(ReplyDelay, ReplyCountsOnlyInsideTheOpcodesTimeOut) {
    const DelayCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start({"--reply-delay", c.delayMs}));
    ASSERT_TRUE(world.OpenDirect(path));
    world.Send(c.command);
    EXPECT_TRUE(EndsWith(world.LastLine(), c.outcome)) << world.LastLine();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplyDelay,
                         ::testing::Values(
                             // "Erase Screen" waits 100 ms, "Set Background Color" 4000 ms.
                             DelayCase{"ShortDelay", "10", {'E'}, "<Ack>"},
                             DelayCase{"PastTheTimeOut", "300", {'E'}, "<No response>"},
                             DelayCase{"LongTimeOut", "300", {'B', 0xF8, 0x00}, "<Ack>"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmulatorLink, LateReplyIsDroppedBeforeTheNextCommand) {
    ASSERT_NO_FATAL_FAILURE(Start({"--reply-delay", "150"}));
    const q7e2e::TtyWatch watch(path); // before the port takes the device exclusively
    ASSERT_TRUE(watch.Ok());
    ASSERT_TRUE(world.OpenDirect(path));
    world.Send({'E'});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<No response>")) << world.LastLine();
    // The late acknowledgement arrives now. On a slow machine the port may already
    // have taken it into its own buffer, where the next command must drop it too.
    watch.WaitForPending(1, 2s);
    world.Send({'V', 0x00});
    // The version reply alone, without the stale acknowledgement in front of it.
    EXPECT_TRUE(EndsWith(world.LastLine(), "<00 11 12 28 28>")) << world.LastLine();
}

TEST_F(EmulatorLink, KilledWhileACommandWaitsClosesTheLinkOnce) {
    ASSERT_NO_FATAL_FAILURE(Start({"--silent"}));
    ASSERT_TRUE(world.OpenDirect(path));
    world.pump.onPump = [&] {
        if (world.pump.calls == 20)
            emulator->Kill();
    };
    // "Sound Note" waits up to 500 s for its reply.
    world.Send({'N', 0x00, 0x40, 0x01, 0xF4});
    world.pump.onPump = nullptr;

    int lossLines = 0;
    for (const std::string& line : world.log.lines)
        lossLines += line == "Device lost on " + path + ": the port was closed" ? 1 : 0;
    EXPECT_EQ(lossLines, 1);
    EXPECT_FALSE(world.port.IsOpen());
    // A handful of reads of about 2 ms each before the loss; none spinning after it.
    EXPECT_LT(world.pump.calls, 2000);
    EXPECT_TRUE(EndsWith(world.LastLine(), "<Device lost>")) << world.LastLine();

    world.Send({'E'});
    EXPECT_EQ(world.LastLine(), "Erase Screen 0.000 [45] <No Display>");
    EXPECT_EQ(world.log.lines.size(), 3u);
}

TEST_F(EmulatorLink, SpeedChangeReachesTheModuleAndTheLine) {
    const std::string trace = TracePath();
    ASSERT_NO_FATAL_FAILURE(Start({"--trace", trace}));
    ASSERT_TRUE(q7::OpenComm(world.engine, path, 9600).Ok());

    // The speed change writes "Q" and the index straight to the port, then reopens
    // the PC side at the new rate.
    q7::SerialPort& port = world.port;
    port.Write(ByteString{'Q', 0x0E});
    world.pump.ProcessEvents();
    port.Flush();
    world.clock.SleepMs(10);
    ASSERT_TRUE(port.ReadSettings());
    ASSERT_TRUE(port.WriteSettings(129032));
    port.SetDtr(true);
    port.Discard();
    world.clock.SleepMs(50);
    port.Read(500);

    // The line's own record of its speed, seen through a second descriptor.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        q7e2e::TtySettings settings;
        EXPECT_TRUE(q7e2e::ReadTtySettings(fd, settings));
        EXPECT_EQ(settings.outSpeed, 129032u);
        ::close(fd);
    } // else refused as the open is exclusive for users other than root

    world.Send({'E'});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<Ack>")) << world.LastLine();
    emulator->Stop();
    EXPECT_EQ(ReadLines(trace), (std::vector<std::string>{"55", "51 0E", "speed 129032", "45"}));
}

} // namespace

// A client that leaves half a text command behind must not leave the module deaf: after a
// quiet line the half command is dropped, as a module reset would, and the next Open works.
TEST_F(EmulatorLink, AHalfSentCommandIsDroppedAfterAQuietLine) {
    ASSERT_NO_FATAL_FAILURE(Start({"--partial-timeout", "200", "--trace", TracePath()}));
    ASSERT_TRUE(world.OpenDirect(path));
    const q7::Byte half[] = {'S', 0x00, 0x00, 0x02, 0xFF, 0xFF, 0x01, 0x01, 'H', 'i'};
    world.port.Write(half);
    world.port.Flush();
    world.engine.ClosePort();
    // Polled with a deadline: the emulator says in its trace when it dropped the bytes.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    bool reset = false;
    while (!reset && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& line : ReadLines(TracePath()))
            reset = reset || line.starts_with("reset after a quiet line, 10 bytes dropped");
        if (!reset)
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(reset);
    const q7::Status result = q7::OpenComm(world.engine, path, 9600);
    EXPECT_TRUE(result.Ok()) << result.Code() << " " << result.Message();
}
