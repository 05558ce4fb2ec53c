/*
 * Drives OpenComm against a FakeWorld, whose port, clock, prompts and event pump stand in for the
 * real ones. Each test sets how the port answers or fails, opens it once and then reads back the
 * returned Status, the port's final state and the fake clock. Since the clock starts at 0 and
 * moves with the waits, its final value shows which waits ran and how often. The failure tests
 * also check that the port ends up closed.
 */
#include "link/OpenComm.h"
#include "q7test/Fakes.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

using q7test::FakeWorld;

TEST(OpenComm, AcknowledgedFirstAttempt) {
    FakeWorld w;
    w.AckEverything();
    w.port.replyDelayMs = 5;
    const Status r = OpenComm(w.engine, "/dev/ttyUSB0", 129032);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Code(), 0);
    EXPECT_TRUE(w.port.open);
    EXPECT_EQ(w.port.openCalls, 1);
    EXPECT_EQ(w.port.baud, 129032);
    EXPECT_EQ(w.port.mode, ReadMode::Normal);
    EXPECT_EQ(w.port.writes, std::vector<ByteString>{ByteString{'U'}});
    // 1000 ms pass besides the reply's 5 ms and a further 75 ms, so a successful open ends at
    // 1080.
    EXPECT_EQ(w.clock.now, 1000u + 5u + 75u);
    EXPECT_TRUE(w.log.lines.empty()); // the autobaud check is not logged
    EXPECT_TRUE(w.script.recorded.empty());
}

TEST(OpenComm, NoAcknowledgementAfterFiveAttempts) {
    struct Case {
        const char* label;
        std::function<ByteString(const ByteString&)> respond;
        std::uint32_t totalMs;
    };
    // An attempt that gets a wrong byte costs 1575 ms, 7875 ms for five. Silence adds the 500 ms
    // reply time-out, making 2075 ms and 10375 ms. The garbage byte 0x55 is the 'U' that was sent,
    // so an echo does not count as an acknowledgement.
    const std::vector<Case> cases = {
        {"nak", [](const ByteString&) { return ByteString{0x15}; }, 5 * (1000 + 75 + 500)},
        {"garbage", [](const ByteString&) { return ByteString{0x55}; }, 5 * (1000 + 75 + 500)},
        {"silent", nullptr, 5 * (1000 + 500 + 75 + 500)},
    };
    for (const Case& c : cases) {
        FakeWorld w;
        w.port.respond = c.respond;
        const Status r = OpenComm(w.engine, "p", 9600);
        EXPECT_FALSE(r.Ok()) << c.label;
        EXPECT_EQ(r.Code(), -11) << c.label; // "Autobaud failed"
        EXPECT_FALSE(w.port.open) << c.label;
        EXPECT_EQ(w.port.openCalls, 5) << c.label;
        EXPECT_EQ(w.clock.now, c.totalMs) << c.label;
    }
}

TEST(OpenComm, FailedOpenStopsAtOnce) {
    FakeWorld w;
    w.port.openError = 2;
    const Status r = OpenComm(w.engine, "/dev/nothing", 9600);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Code(), 2);
    EXPECT_EQ(r.Message(), "No such file or directory");
    EXPECT_EQ(w.port.openCalls, 1);
    // Neither a retry nor a settling wait follows a failed open.
    EXPECT_EQ(w.clock.now, 0u);
}

TEST(OpenComm, LineSettingsFailures) {
    for (bool readFails : {true, false}) {
        FakeWorld w;
        w.AckEverything();
        // Exactly one of the two steps fails in each pass.
        w.port.readSettingsOk = !readFails;
        w.port.writeSettingsOk = readFails;
        const Status r = OpenComm(w.engine, "p", 9600);
        EXPECT_FALSE(r.Ok());
        // Codes of our own: neither a system error number nor -10 or -11, which the
        // caller would show as another fault.
        EXPECT_EQ(r.Code(), readFails ? -12 : -13);
        EXPECT_EQ(w.prompts.messages,
                  std::vector<std::string>{readFails ? "Error from getcommstate"
                                                     : "Error from Setcommstate"});
        EXPECT_FALSE(w.port.open);
        EXPECT_EQ(w.port.openCalls, 1);
    }
}

TEST(OpenComm, TellsEachAttemptAndAStopEndsThem) {
    FakeWorld w; // a silent module: every attempt times out
    std::vector<int> attempts;
    int total = 0;
    // Stop while the third attempt lets the line settle: no fourth attempt follows.
    w.pump.onPump = [&] {
        if (attempts.size() == 3)
            w.engine.StopWaits();
    };
    const Status r = OpenComm(w.engine, "/dev/ttyUSB0", 9600, [&](int attempt, int of) {
        attempts.push_back(attempt);
        total = of;
    });
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Code(), kErrorNoAutobaud);
    EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(total, 5);
    EXPECT_FALSE(w.port.open);
    // The stop arrives before the third byte is written, yet that attempt still sends it.
    EXPECT_EQ(w.port.writes.size(), 3u);
}

} // namespace
} // namespace q7
