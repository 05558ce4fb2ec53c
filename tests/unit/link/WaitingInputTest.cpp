#include "link/Engine.h"
#include "link/ModemLines.h"
#include "q7test/Fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q7 {
namespace {

using q7test::FakeWorld;

ByteString Counting(std::size_t count, Byte first = 0x41) {
    ByteString bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<Byte>(first + i);
    return bytes;
}

class WaitingInput : public ::testing::Test {
  protected:
    FakeWorld w;
    Engine& e = w.engine;
    q7test::VectorLog own; // the sink a caller passes to sendcmd

    void SetUp() override {
        ASSERT_TRUE(w.port.Open("/dev/ttyFAKE"));
        e.Link().portName = "/dev/ttyFAKE";
        e.Link().deviceConnected = true;
        w.AckEverything();
    }
};

TEST_F(WaitingInput, BytesBeforeACommandAreLoggedThenDropped) {
    struct Case {
        const char* label;
        std::size_t count;
        std::string line; // empty: no line of its own
    };
    const std::string sixtySeven = HexOfBytes(Counting(67));
    const std::vector<Case> cases = {
        {"none", 0, ""},
        {"one", 1, "Received outside a command: 1 byte [41]"},
        {"three", 3, "Received outside a command: 3 bytes [41 42 43]"},
        {"cutLikeACommand", 100, "Received outside a command: 100 bytes [" + sixtySeven + "...]"},
        {"capped", kWaitingInputBytes + 10,
         "Received outside a command: " + std::to_string(kWaitingInputBytes) + " bytes or more [" +
             sixtySeven + "...]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        own.lines.clear();
        w.port.Feed(Counting(c.count));
        const Transaction t = e.sendcmd({'E'}, SendOptions{}, own.Sink());
        // The command itself runs as always: the discard still drops the rest, its
        // reply is its own.
        EXPECT_EQ(t.outcome, Outcome::Ack);
        EXPECT_EQ(t.reply, ByteString{0x06});
        EXPECT_EQ(t.unrequested.size(), std::min(c.count, kWaitingInputBytes));
        std::vector<std::string> expected;
        if (!c.line.empty())
            expected.push_back(c.line);
        expected.push_back("Erase Screen 0.000 [45] <Ack>");
        EXPECT_EQ(own.lines, expected);
        EXPECT_EQ(w.port.TakeWaiting(1), ByteString{});
    }
}

TEST_F(WaitingInput, AnUnloggedCommandLeavesTheLineToTheDefaultLog) {
    w.port.Feed({0x15, 0x15});
    e.sendcmd({'E'}, SendOptions{.log = false}, own.Sink());
    EXPECT_TRUE(own.lines.empty());
    EXPECT_EQ(w.log.lines, std::vector<std::string>{"Received outside a command: 2 bytes [15 15]"});
}

TEST_F(WaitingInput, IdleInputIsOneLinePerBurstAndNeverReadInsideATransaction) {
    // A burst that waits together is one line, in the default log.
    w.port.Feed({0x06, 0x41});
    EXPECT_EQ(e.LogWaitingInput(), 2u);
    EXPECT_EQ(w.log.lines, std::vector<std::string>{"Received outside a command: 2 bytes [06 41]"});
    EXPECT_EQ(e.LogWaitingInput(), 0u); // nothing more: no empty line

    // Bytes on their way are not there yet.
    w.log.lines.clear();
    w.port.Feed({0x07}, 50);
    EXPECT_EQ(e.LogWaitingInput(), 0u);
    w.clock.now += 50;
    EXPECT_EQ(e.LogWaitingInput(), 1u);
    EXPECT_EQ(w.log.lines.size(), 1u);

    // An idle notice that the event loop delivers during a transaction's wait must not
    // take the reply from under it.
    w.log.lines.clear();
    std::size_t takenInside = 1;
    w.pump.onPump = [&] { takenInside = e.LogWaitingInput(); };
    w.port.replyDelayMs = 5;
    const Transaction t = e.sendcmd({'E'}, SendOptions{}, own.Sink());
    w.pump.onPump = nullptr;
    EXPECT_EQ(takenInside, 0u);
    EXPECT_EQ(t.outcome, Outcome::Ack);
    EXPECT_TRUE(w.log.lines.empty());

    // A flood is taken in bounded slices, each a line.
    w.port.Feed(Counting(2 * kWaitingInputBytes + 5));
    EXPECT_EQ(e.LogWaitingInput(), 2 * kWaitingInputBytes + 5);
    ASSERT_EQ(w.log.lines.size(), 3u);
    EXPECT_EQ(w.log.lines[2].rfind("Received outside a command: 5 bytes [", 0), 0u);

    // Without a log to show them in, they are left for the next command's line.
    w.log.lines.clear();
    e.SetDefaultLog({});
    w.port.Feed({0x07});
    EXPECT_EQ(e.LogWaitingInput(), 0u);
    EXPECT_EQ(e.sendcmd({'E'}, SendOptions{}, own.Sink()).unrequested, ByteString{0x07});
    e.SetDefaultLog(w.log.Sink());

    // Closed: nothing is read.
    w.log.lines.clear();
    w.port.Feed({0x01});
    e.ClosePort();
    EXPECT_EQ(e.LogWaitingInput(), 0u);
    EXPECT_TRUE(w.log.lines.empty());
}

TEST(ModemLinesText, MarksEachLineWithoutColour) {
    struct Case {
        std::optional<ModemLines> lines;
        const char* text;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {ModemLines{}, "CTS- DSR- DCD- RI-"},
        {ModemLines{.cts = true, .dsr = true, .dcd = true, .ri = true}, "CTS+ DSR+ DCD+ RI+"},
        {ModemLines{.cts = true, .dcd = true}, "CTS+ DSR- DCD+ RI-"},
        {ModemLines{.dsr = true, .ri = true}, "CTS- DSR+ DCD- RI+"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModemLinesText(c.lines), c.text);
}

} // namespace
} // namespace q7
