/*
 * Exercises Engine::sendcmd, which sends a command to the port, waits for the reply and writes one
 * log line, or handles the command on the PC. The Sendcmd fixture keeps a FakeWorld and the last
 * Transaction, so a test can compare the outcome, the reply, the bytes written and the log line of
 * one call. Without OpenPort a test runs with no display attached. Time is the fake clock's, so
 * the seconds in a log line are exact. The later suites check the deadline arithmetic, and how
 * StopWaits cuts a wait short or shuts the link.
 */
#include "link/Engine.h"
#include "q7test/Fakes.h"

#include <gtest/gtest.h>

#include <numeric>

namespace q7 {
namespace {

using q7test::FakeWorld;

struct RecordingSimulator : SimulatorHook {
    std::vector<ByteString> seen;
    // Stays empty unless a test fills it, so the simulator normally observes the command and
    // offers no reply.
    std::optional<ByteString> madeUp;
    std::optional<ByteString> Simulate(std::span<const Byte> command) override {
        // The span does not own its bytes, so they are copied for checks made after the call.
        seen.emplace_back(command.begin(), command.end());
        return madeUp;
    }
};

class Sendcmd : public ::testing::Test {
  protected:
    FakeWorld w;
    // Must stay declared below w: members are initialised in declaration order, and this reference
    // binds to a part of w.
    Engine& e = w.engine;

    // Gives the link its name and connected flag as well as opening the port, because the
    // device-loss line prints the name. A failed ASSERT here leaves just this helper, not the
    // calling test.
    void OpenPort() {
        const q7::Status opened = w.port.Open("/dev/ttyFAKE");
        ASSERT_EQ(opened.Code(), 0);
        e.Link().portName = "/dev/ttyFAKE";
        e.Link().deviceConnected = true;
    }
    Transaction last;
    void Send(const ByteString& command, bool log = true, bool show = true, int timeout = -1) {
        SendOptions options{.log = log, .showOutcome = show};
        // The default of -1 leaves the options' own time-out in place, while 0 is passed on as a
        // real time-out of no length.
        if (timeout >= 0)
            options.timeoutMs = timeout;
        last = e.sendcmd(command, options, w.log.Sink());
    }
    std::string LastLine() const { return w.log.lines.empty() ? "" : w.log.lines.back(); }
};

TEST_F(Sendcmd, NoDisplaySimulatesAndLogsWithoutWaiting) {
    RecordingSimulator sim;
    e.AttachSimulator(&sim);
    Send({'C', 0x00, 0x00, 0x08, 0x00, 0x1F});
    EXPECT_EQ(last.outcome, Outcome::NoDisplay);
    EXPECT_FALSE(last.moduleAsked);
    EXPECT_FALSE(last.HasReply());
    // A log line holds the command's name, the seconds waited, the bytes in hex and the outcome in
    // angle brackets.
    EXPECT_EQ(LastLine(), "Circle 0.000 [43 00 00 08 00 1F] <No Display>");
    ASSERT_EQ(sim.seen.size(), 1u);
    EXPECT_EQ(sim.seen[0][0], 'C');
    EXPECT_EQ(w.clock.now, 0u);
}

TEST_F(Sendcmd, NoDisplayAutobaudRepliesAck) {
    Send({'U'});
    EXPECT_EQ(last.reply, ByteString{0x06});
    // The 0x06 is made up on the PC, so moduleAsked is what tells it from a real acknowledgement.
    EXPECT_FALSE(last.moduleAsked);
    EXPECT_EQ(LastLine(), "Autobaud 0.000 [55] <No Display>");
}

TEST_F(Sendcmd, OutcomesOnAPort) {
    struct Case {
        const char* label;
        std::function<ByteString(const ByteString&)> respond;
        std::uint32_t delayMs;
        std::string line;
    };
    // The seconds come from the reply delay: 16 ms gives 0.016, and silence runs to the full 100
    // ms time-out. A single byte that is neither 0x06 nor 0x15 is shown in hex.
    const std::vector<Case> cases = {
        {"ack", [](const ByteString&) { return ByteString{0x06}; }, 16,
         "Erase Screen 0.016 [45] <Ack>"},
        {"nak", [](const ByteString&) { return ByteString{0x15}; }, 0,
         "Erase Screen 0.000 [45] <Nak>"},
        {"silent", nullptr, 0, "Erase Screen 0.100 [45] <No response>"},
        {"otherByte", [](const ByteString&) { return ByteString{0x41}; }, 0,
         "Erase Screen 0.000 [45] <41>"},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        (void)world.port.Open("p");
        world.port.respond = c.respond;
        world.port.replyDelayMs = c.delayMs;
        world.engine.sendcmd({'E'}, SendOptions{}, world.log.Sink());
        ASSERT_EQ(world.log.lines.size(), 1u) << c.label;
        EXPECT_EQ(world.log.lines[0], c.line) << c.label;
    }
}

// A leading 0x06 means Ack when it stands alone. With four more bytes behind it the reply is
// logged whole, or the version data would be lost from the log.
TEST_F(Sendcmd, AckFollowedByDataIsData) {
    OpenPort();
    w.port.respond = [](const ByteString&) { return ByteString{0x06, 0x01, 0x02, 0x03, 0x04}; };
    Send({'V'});
    EXPECT_EQ(LastLine(), "Version 0.000 [56] <06 01 02 03 04>");
}

TEST_F(Sendcmd, SendNullWaitsForTenBytes) {
    OpenPort();
    w.port.respond = [](const ByteString&) { return ByteString{0x15, 0x15, 0x15}; };
    Send({0x00});
    EXPECT_EQ(w.port.writes.back(), ByteString{0x00});
    EXPECT_EQ(e.LastReply().size(), 3u);
    // Three bytes are fewer than the ten expected, so the wait lasts the whole 100 ms, and what
    // did arrive is kept as the reply.
    EXPECT_EQ(LastLine(), "Unknown Command 0.100 [00] <15 15 15>");
}

TEST_F(Sendcmd, ControlKeySetsBitSevenOnlyOnThePort) {
    e.SetControlKeyMask([] { return Byte{0x80}; });
    Send({'E'});
    EXPECT_EQ(LastLine(), "Erase Screen 0.000 [45] <No Display>");
    EXPECT_EQ(w.script.recorded, ByteString{0x45});

    // Empties the recording so that the last check sees the second command alone.
    w.script.ClearRecording();
    OpenPort();
    w.AckEverything();
    Send({'E'});
    // 0x45 with bit 7 set is 0xC5. The log and the recording hold the byte as sent, while the name
    // is still found for the plain opcode.
    EXPECT_EQ(w.port.writes.back(), ByteString{0xC5});
    EXPECT_EQ(LastLine(), "Erase Screen 0.000 [C5] <Ack>");
    EXPECT_EQ(w.script.recorded, ByteString{0xC5});
}

TEST_F(Sendcmd, ReplyLengthsAndTimeouts) {
    OpenPort();
    // Dir Fat never gets its length: it always waits the whole time-out.
    w.AckEverything();
    Send({'@', 'd'});
    EXPECT_EQ(LastLine(), "Dir Fat 0.500 [40 64] <Ack>");
    // A time-out given by the caller replaces the command's own 500 ms.
    Send({'@', 'd'}, true, true, 200);
    EXPECT_EQ(LastLine(), "Dir Fat 0.200 [40 64] <Ack>");

    // The expected length depends on the second byte: for 0x00 the 600 bytes on offer are cut to
    // 512, for 0x01 a single byte completes the reply.
    w.port.respond = [](const ByteString& c) {
        return c[1] == 0x00 ? ByteString(600, 0xAA) : ByteString{0x06};
    };
    Send({'X', 0x00});
    EXPECT_EQ(e.LastReply().size(), 512u);
    Send({'X', 0x01});
    EXPECT_EQ(e.LastReply(), ByteString{0x06});

    w.port.respond = nullptr;
    // The last two bytes are the wait in milliseconds, high byte first: 0x2710 is 10000, and the
    // usual 100 ms come on top, giving 10.100.
    Send({'j', 0x0F, 0x27, 0x10});
    EXPECT_EQ(LastLine(), "Wait Joystick 10.100 [6A 0F 27 10] <No response>");
    // Zero and negative time-outs stop at once.
    Send({'E'}, true, true, 0);
    EXPECT_EQ(LastLine(), "Erase Screen 0.000 [45] <No response>");
}

TEST_F(Sendcmd, TimeoutHoldsAcrossTheTickWrap) {
    OpenPort();
    // The clock stands 64 ms before its 32-bit wrap, so the 100 ms time-out ends 36 ms after it.
    // Comparing absolute ticks instead of elapsed time would end the wait too early or far too
    // late.
    w.clock.now = 0xFFFFFFC0u;
    Send({'E'});
    EXPECT_EQ(LastLine(), "Erase Screen 0.100 [45] <No response>");
}

TEST_F(Sendcmd, LongCommandsAreCutInTheLog) {
    // 67 bytes make exactly 200 characters of hex: the first length that is cut is 68.
    for (std::size_t size : {std::size_t{67}, std::size_t{68}, std::size_t{100}}) {
        ByteString command(size, 0x41);
        command[0] = 'E';
        Send(command);
        const std::string line = LastLine();
        const auto open = line.find('[');
        const auto close = line.find(']');
        const std::string full = HexOfBytes(command);
        // Each byte takes two digits and a space, except that the last has no space: 67 bytes make
        // 67 * 3 - 1 = 200 characters and 68 make 203. The cut therefore falls right after the
        // 67th byte.
        const std::string want = full.size() > 200 ? full.substr(0, 200) + "..." : full;
        EXPECT_EQ(line.substr(open + 1, close - open - 1), want) << size;
    }
}

TEST_F(Sendcmd, ShowOutcomeFalseEndsAtTheBracket) {
    Send({'E'}, true, false);
    EXPECT_EQ(LastLine(), "Erase Screen 0.000 [45]");
    Send({'E'}, false, true);
    // The second command asks for no logging, so the count stays at the one line from before.
    EXPECT_EQ(w.log.lines.size(), 1u);
}

// Counter and jump opcodes act on the script's state even with no script running, although their
// log line says Not executed. The tests therefore look at the script's fields as well as at the
// line.
TEST_F(Sendcmd, CounterOpcodes) {
    Send({0x08, 5});
    EXPECT_EQ(w.script.display.counter, "Counter: 5");
    EXPECT_EQ(LastLine(), "Set counter 0.000 [08 05] <Not executed>");
    Send({0x09});
    EXPECT_EQ(w.script.counter, 4);
    w.script.SetCounter(0);
    Send({0x09});
    EXPECT_EQ(w.script.counter, 0); // a zero counter stays at zero

    w.script.nextPos = 7;
    Send({0x0A, 0, 0, 0, 20});
    EXPECT_EQ(w.script.nextPos, 7); // counter 0: no jump
    w.script.SetCounter(3);
    Send({0x0A, 0, 0, 0, 20});
    // The four address bytes are zero-based with the high byte first, while nextPos counts from
    // one: address 20 becomes 21, and 00 00 01 00 below, which is 256, becomes 257.
    EXPECT_EQ(w.script.nextPos, 21);
    Send({0x0B, 0, 0, 1, 0});
    EXPECT_EQ(w.script.nextPos, 257);
}

TEST_F(Sendcmd, PcSideOpcodesAreNotSentAndEmptyTheReply) {
    OpenPort();
    w.AckEverything();
    Send({'E'});
    // Makes sure there is an old reply to clear. If it survived the next opcode, a caller could
    // take this 0x06 for the answer to a command that was never sent.
    ASSERT_EQ(e.LastReply(), ByteString{0x06});
    w.port.writes.clear();
    Send({0x08, 5});
    EXPECT_TRUE(w.port.writes.empty());
    EXPECT_TRUE(e.LastReply().empty());
    EXPECT_TRUE(last.reply.empty());
    EXPECT_EQ(last.outcome, Outcome::NotExecuted);
    EXPECT_EQ(LastLine(), "Set counter 0.000 [08 05] <Not executed>");
}

TEST_F(Sendcmd, PcSideOpcodesStayOnThePcWhateverTheLinkAndCtrl) {
    // With a port open, Ctrl held and a script running, the script's own opcodes are
    // still neither sent nor masked, and their outcome does not come from the reply.
    struct Case {
        ByteString command;
        std::string line;
    };
    // Delay is the one logged as Simulated here, because the running script makes it really wait.
    // Its 10 ms do not show in the logged time.
    const std::vector<Case> cases = {
        {{0x07, 0x00, 0x0A}, "Delay 0.000 [07 00 0A] <Simulated>"},
        {{0x08, 0x03}, "Set counter 0.000 [08 03] <Not executed>"},
        {{0x09}, "Decrement counter 0.000 [09] <Not executed>"},
        {{0x0A, 0, 0, 0, 1}, "Goto if Not 0 0.000 [0A 00 00 00 01] <Not executed>"},
        {{0x0B, 0, 0, 0, 1}, "Goto 0.000 [0B 00 00 00 01] <Not executed>"},
        {{0x0C}, "Exit MC Program 0.000 [0C] <Not executed>"},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        (void)world.port.Open("p");
        world.AckEverything();
        world.engine.SetControlKeyMask([] { return Byte{0x80}; });
        world.script.status = ScriptStatus::Running;
        world.engine.sendcmd(c.command, SendOptions{.timeoutMs = 500}, world.log.Sink());
        EXPECT_TRUE(world.port.writes.empty()) << c.line;
        EXPECT_TRUE(world.engine.LastReply().empty()) << c.line;
        ASSERT_EQ(world.log.lines.size(), 1u) << c.line;
        EXPECT_EQ(world.log.lines[0], c.line);
    }
}

TEST_F(Sendcmd, DelayWaitsOnlyWhileRunning) {
    Send({0x07, 0x00, 0x64});
    EXPECT_EQ(LastLine(), "Delay 0.000 [07 00 64] <Not executed>");
    EXPECT_TRUE(w.clock.sleeps.empty());

    w.script.status = ScriptStatus::Running;
    const int pumpsBefore = w.pump.calls;
    Send({0x07, 0x00, 0x64});
    EXPECT_EQ(LastLine(), "Delay 0.000 [07 00 64] <Simulated>");
    // The window stays live during the delay (it is painted between short sleeps), and
    // the delay lasts exactly as long as it says.
    EXPECT_EQ(std::accumulate(w.clock.sleeps.begin(), w.clock.sleeps.end(), 0), 100);
    EXPECT_GE(w.pump.calls - pumpsBefore, 10);
    EXPECT_EQ(w.clock.now, 100u);
    EXPECT_EQ(w.prompts.busyDepth, 0);
    // One call turns the busy state on and one turns it off, which is why the depth is back at 0.
    EXPECT_EQ(w.prompts.busyCalls, 2);
}

// Exit leaves a script that is merely loaded as it is; a running one is ended and unloaded, which
// also resets the address display.
TEST_F(Sendcmd, ExitEndsARunningScriptOnly) {
    w.script.setscrpstat(ScriptStatus::Loaded);
    Send({0x0C});
    EXPECT_EQ(w.script.status, ScriptStatus::Loaded);
    w.script.status = ScriptStatus::Running;
    Send({0x0C});
    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    EXPECT_EQ(w.script.display.address, "No Script Loaded");
}

TEST_F(Sendcmd, RecordsOnlyWhileNoScriptIsActive) {
    Send({'E'});
    EXPECT_EQ(w.script.display.currentAddress, "Current Address: 1");
    for (ScriptStatus s : {ScriptStatus::Running, ScriptStatus::Stepping, ScriptStatus::Paused,
                           ScriptStatus::PauseRequested}) {
        w.script.status = s;
        Send({'E'});
    }
    // The first 'E' is the one byte recorded, since the four active states add nothing. In the
    // Loaded state recording goes on, and the six bytes of the circle command bring the address
    // from 1 to 7.
    EXPECT_EQ(w.script.recorded.size(), 1u);
    w.script.status = ScriptStatus::Loaded;
    Send({'C', 1, 2, 3, 4, 5});
    EXPECT_EQ(w.script.display.currentAddress, "Current Address: 7");
}

TEST_F(Sendcmd, MessagesOnlyWithoutADevice) {
    Send({'J'});
    Send({'o', 4});
    EXPECT_EQ(w.prompts.messages, (std::vector<std::string>{"Cannot Simulate a Joystick",
                                                            "Cannot Simulate a TouchScreen"}));
    EXPECT_EQ(LastLine(), "Get Touch 0.000 [6F 04] <No Display>");
    OpenPort();
    w.AckEverything();
    Send({'J'});
    // Still the two messages from before: with a device connected the command goes to the module
    // instead of raising a prompt.
    EXPECT_EQ(w.prompts.messages.size(), 2u);
}

TEST_F(Sendcmd, VanishedDeviceIsReportedOnceAndTheLinkGoesOn) {
    OpenPort();
    int pumps = 0;
    // The port vanishes in the middle of the wait, at the third pump, so the loss has to be
    // noticed by the waiting loop itself.
    w.pump.onPump = [&] {
        if (++pumps == 3)
            w.port.Vanish();
    };
    Send({'j', 0x27, 0x10, 0x00}); // would wait ten seconds
    w.pump.onPump = nullptr;
    EXPECT_FALSE(e.PortOpen());
    EXPECT_LT(w.pump.calls, 10); // the wait ended at the loss
    ASSERT_EQ(w.log.lines.size(), 2u);
    EXPECT_EQ(w.log.lines[0], "Device lost on /dev/ttyFAKE: the port was closed");
    // The command cut short says so; later ones have no port.
    EXPECT_EQ(w.log.lines[1], "Wait Joystick 0.004 [6A 27 10 00] <Device lost>");
    EXPECT_EQ(last.outcome, Outcome::DeviceLost);
    EXPECT_TRUE(last.Failed());
    Send({'E'});
    EXPECT_EQ(LastLine(), "Erase Screen 0.000 [45] <No Display>");
    // One line for the loss and one for each of the two commands: the loss is not reported again.
    EXPECT_EQ(w.log.lines.size(), 3u);
}

TEST(NumberFormat, GroupsThousandsWithThreeDecimals) {
    PlainNumberFormat f;
    EXPECT_EQ(f.Fixed(0.0, 3), "0.000");
    EXPECT_EQ(f.Fixed(0.016, 3), "0.016");
    // The fourth decimal rounds the third up, and a comma separates the thousands.
    EXPECT_EQ(f.Fixed(1234.5678, 3), "1,234.568");
    EXPECT_EQ(f.Fixed(600.0, 3), "600.000");
    EXPECT_EQ(f.Fixed(1234567.0, 1), "1,234,567.0");
}

} // namespace
} // namespace q7

namespace q7 {
namespace {

// The module's time-out counts from the last byte it received: a long command first
// needs its own time on the line (10 bits a byte), short ones keep the table's time-out.
TEST(SendcmdDeadline, CountsFromWhenTheBytesHaveLeft) {
    struct Case {
        const char* label;
        std::size_t bytes;
        int baud;
        std::uint32_t replyAfterMs;
        Outcome outcome;
    };
    // The line time is bytes * 10 * 1000 / baud, rounded up. For 100 bytes at 9600 baud the
    // deadline is 105 + 100 = 205 ms, so a reply at 200 counts and one at 210 does not. At 115200
    // baud the same bytes take 9 ms, which adds nothing to the 100 ms.
    const Case cases[] = {
        // 100 bytes at 9600 baud: 105 ms on the line, then the 100 ms of "E".
        {"longAnswersInTime", 100, 9600, 200, Outcome::Ack},
        {"longAnswersTooLate", 100, 9600, 210, Outcome::NoResponse},
        // 10 bytes take 11 ms: short commands keep exactly today's 100 ms.
        {"shortKeepsItsTimeOut", 10, 9600, 105, Outcome::NoResponse},
        {"fastLineLongCommand", 100, 115200, 105, Outcome::NoResponse},
        {"noSpeedKnown", 100, 0, 105, Outcome::NoResponse},
    };
    for (const Case& c : cases) {
        q7test::FakeWorld world;
        (void)world.port.Open("p");
        // The line time is worked out from this field, and 0 stands for an unknown speed, which
        // adds no time.
        world.engine.Link().baud = c.baud;
        world.port.respond = [](const ByteString&) { return ByteString{0x06}; };
        world.port.replyDelayMs = c.replyAfterMs;
        ByteString command(c.bytes, 0x00);
        command[0] = 'E';
        const Transaction t = world.engine.sendcmd(command, SendOptions{}, world.log.Sink());
        EXPECT_EQ(t.outcome, c.outcome) << c.label;
        EXPECT_TRUE(t.moduleAsked) << c.label;
    }
}

TEST(SendcmdDeadline, LineTimeIsRoundedUp) {
    // 153600 bytes of 10 bits at 9600 baud take exactly 160 s. One byte takes 1.04 ms and becomes
    // 2, while a speed of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(LineTimeMs(150 * 1024, 9600), 160000);
    EXPECT_EQ(LineTimeMs(1, 9600), 2);
    EXPECT_EQ(LineTimeMs(0, 9600), 0);
    EXPECT_EQ(LineTimeMs(100, 0), 0);
}

// Closing the window ends any wait at once, and nothing is sent afterwards.
TEST(SendcmdStop, EndsTheWaitAndShutsTheLinkForGood) {
    q7test::FakeWorld world;
    (void)world.port.Open("p");
    world.pump.onPump = [&] {
        // Passing true makes the stop permanent. It comes from inside the event pump, as closing a
        // window during a wait would.
        if (world.clock.now >= 50)
            world.engine.StopWaits(true);
    };
    // A joystick wait of 500 s that nobody answers.
    const Transaction t =
        world.engine.sendcmd({'j', 0xFF, 0xFF, 0xFF}, SendOptions{}, world.log.Sink());
    EXPECT_EQ(t.outcome, Outcome::NoResponse);
    EXPECT_LT(world.clock.now, 100u);
    world.pump.onPump = nullptr;

    world.port.writes.clear();
    const std::size_t logged = world.log.lines.size();
    const Transaction after = world.engine.sendcmd({'E'}, SendOptions{}, world.log.Sink());
    // The hook is gone by now, so the refusal comes from state the engine kept. A refused command
    // is neither written nor logged.
    EXPECT_EQ(after.outcome, Outcome::Refused);
    EXPECT_TRUE(world.port.writes.empty());
    EXPECT_EQ(world.log.lines.size(), logged);
}

TEST(SendcmdStop, AStopEndsADelayAndOnlyTheOneOperation) {
    q7test::FakeWorld world;
    world.script.status = ScriptStatus::Running;
    world.pump.onPump = [&] {
        if (world.clock.now >= 30)
            world.engine.StopWaits();
    };
    world.engine.sendcmd({0x07, 0x27, 0x10}, SendOptions{}, world.log.Sink()); // 10 s
    EXPECT_LT(world.clock.now, 100u);
    world.pump.onPump = nullptr;
    // A stop without true is lifted by ResumeWaits. The delay after it, 0x0064, again runs its
    // full 100 ms.
    world.engine.ResumeWaits();
    const std::uint32_t start = world.clock.now;
    world.engine.sendcmd({0x07, 0x00, 0x64}, SendOptions{}, world.log.Sink());
    EXPECT_EQ(world.clock.now - start, 100u);
}

} // namespace
} // namespace q7
