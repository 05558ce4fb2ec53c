/*
 * Drives opening, closing, speed changes and line control against a fake port, clock, prompt and
 * log. A test scripts the module through the port's respond hook or by feeding bytes, runs one
 * sequence, then inspects what was written, shown and logged. OpenFixture adds the panel, the ROM
 * image and a counting ROM loader that OpenLink needs. FakeWorld carries state from one call to
 * the next within a test, so the order of the calls matters there.
 */
#include "connection/LinkSequences.h"
#include "connection/SpeedTable.h"
#include "link/OpenComm.h"

#include "q7test/Fakes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using q7::ByteString;

// A rejected entry is recognised by baud 0, not by its index, because "110" has index 0 too. The
// match is exact: "9600 " with a trailing blank is rejected. "128/129" and "128000" share index 14
// but set different rates, 129032 and 128000.
TEST(SpeedFromEntry, RatesAndIndices) {
    struct Case {
        const char* text;
        int baud;
        int index;
    };
    const Case cases[] = {{"110", 110, 0},        {"19200", 19200, 8},
                          {"38400", 38400, 10},   {"128/129", 129032, 14},
                          {"128000", 128000, 14}, {"256/282", 282353, 15},
                          {"9600 ", 0, 0},        {"", 0, 0}};
    for (const Case& c : cases) {
        const q7::SpeedEntry e = q7::SpeedFromEntry(c.text);
        EXPECT_EQ(e.baud, c.baud) << c.text;
        EXPECT_EQ(e.deviceIndex, c.index) << c.text;
    }
}

// A module that answers "U" and "V" like a 128 x 128 small-panel module.
struct OpenFixture : testing::Test {
    q7test::FakeWorld world;
    q7::SimPanel panel;
    q7::RomImage rom;
    int romLoads = 0;
    // The respond hook reads this at the time of each write, so a test can change or clear it
    // after SetUp has run.
    ByteString version{0x00, 0x11, 0x12, 0x28, 0x28};

    void SetUp() override {
        world.port.respond = [this](const ByteString& w) {
            // Reading the first byte relies on writes never being empty.
            if (w[0] == 'U')
                return ByteString{0x06};
            if (w[0] == 'V')
                return version;
            return ByteString{0x06};
        };
    }
    // Stands in for the ROM selection: it counts the calls and leaves the image loaded or not, as
    // asked. It captures this, so it must not outlive the fixture.
    std::function<bool()> Loader(bool ok) {
        return [this, ok] {
            ++romLoads;
            rom.isLoaded = ok;
            return ok;
        };
    }
    q7::OpenResult Open(const std::string& entry, bool romOk = true) {
        return q7::OpenLink(world.engine, panel, rom, {entry, "9600"}, Loader(romOk),
                            world.log.Sink());
    }
};

TEST_F(OpenFixture, NoDisplayTakesTheRom) {
    rom.hResCode = rom.vResCode = 0x28;
    // Both values differ from what the open must leave behind, so the later checks prove that it
    // resets them.
    panel.fontIndex = 5;
    panel.opaqueText = true;
    const q7::OpenResult r = Open("No Display");
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.statusLine, "Internal test(Tarnix), no display");
    EXPECT_FALSE(world.engine.Link().deviceConnected);
    EXPECT_EQ(panel.fontIndex, 2);
    EXPECT_FALSE(panel.opaqueText);
    EXPECT_TRUE(world.port.writes.empty());
}

// Five attempts give six messages. The last one opens the port but cannot read its settings, which
// is reported twice: once for the settings and once as an open error. That port has to be closed
// again.
TEST_F(OpenFixture, RefusalsStayClosed) {
    EXPECT_FALSE(Open("No Display", false).opened);
    EXPECT_FALSE(Open("").opened);
    world.port.openError = ENOENT;
    EXPECT_FALSE(Open("/dev/ttyNone").opened);
    world.port.openError = EACCES;
    world.port.openErrorText = "Permission denied";
    EXPECT_FALSE(Open("/dev/ttyS0").opened);
    // The open itself must succeed now, otherwise the failing settings read would not be reached.
    world.port.openError = 0;
    world.port.readSettingsOk = false;
    EXPECT_FALSE(Open("/dev/ttyS1").opened);
    EXPECT_FALSE(world.port.open);
    ASSERT_EQ(world.prompts.messages.size(), 6u);
    EXPECT_EQ(world.prompts.messages[0], "Please select a valid Q7Rom Image first");
    EXPECT_EQ(world.prompts.messages[1],
              "Please select a port, or 'No Display' for display simulation");
    EXPECT_EQ(world.prompts.messages[2], "Open error on /dev/ttyNone No such file or directory");
    EXPECT_EQ(world.prompts.messages[3], "Open error on /dev/ttyS0 Permission denied");
    EXPECT_EQ(world.prompts.messages[4], "Error from getcommstate");
    // rfind with position 0 is a prefix test; the rest of the message is left unchecked.
    EXPECT_EQ(world.prompts.messages[5].rfind("Open error on /dev/ttyS1 ", 0), 0u);
    // Back at zero means that each failure path ended the busy state it had begun.
    EXPECT_EQ(world.prompts.busyDepth, 0);
}

TEST_F(OpenFixture, PortIdentifiesTheModule) {
    const q7::OpenResult r = Open("/dev/pts/7");
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(world.port.open);
    EXPECT_EQ(world.port.baud, 9600);
    EXPECT_TRUE(world.engine.Link().deviceConnected);
    EXPECT_EQ(world.engine.Link().portName, "/dev/pts/7");
    EXPECT_EQ(romLoads, 1);
    EXPECT_NE(r.statusLine.find("Dv-128-K1"), std::string::npos);
    EXPECT_EQ(world.prompts.busyDepth, 0);
}

TEST_F(OpenFixture, RefusedAutobaudAfterFiveAttempts) {
    // 0x15 answers every write, so no attempt gets the 0x06 that the autobaud waits for. Each
    // attempt opens the port anew, hence five open calls, but the user sees a single message.
    world.port.respond = [](const ByteString&) { return ByteString{0x15}; };
    EXPECT_FALSE(Open("/dev/pts/7").opened);
    EXPECT_EQ(world.port.openCalls, 5);
    EXPECT_FALSE(world.port.open);
    EXPECT_EQ(world.prompts.messages, (std::vector<std::string>{"Autobaud failed"}));
}

// The autobaud is acknowledged here and only the version stays unanswered. The link then counts as
// opened and connected although its port is closed, so code that wants to send has to look at the
// port as well.
TEST_F(OpenFixture, SilentVersionStillOpensWithoutPort) {
    version.clear();
    const q7::OpenResult r = Open("/dev/pts/7");
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.statusLine, "");
    EXPECT_FALSE(world.port.open);
    EXPECT_TRUE(world.engine.Link().deviceConnected);
    EXPECT_EQ(world.log.lines.back(), "Version failed");
}

// Without a connected module there is nothing to wait for, so no sleep is recorded. With one,
// closing takes a single pause of 1000 ms.
TEST(CloseLink, WaitsOnlyForARealModule) {
    q7test::FakeWorld world;
    q7::CloseLink(world.engine, "No Display", world.log.Sink());
    EXPECT_TRUE(world.clock.sleeps.empty());
    EXPECT_EQ(world.log.lines.back(), "No Display Closed");

    world.port.open = true;
    world.engine.Link().deviceConnected = true;
    q7::CloseLink(world.engine, "/dev/ttyUSB0", world.log.Sink());
    EXPECT_FALSE(world.port.open);
    EXPECT_EQ(world.clock.sleeps, (std::vector<int>{1000}));
    EXPECT_EQ(world.log.lines.back(), "/dev/ttyUSB0 Closed");
}

TEST(ChangeSpeed, TellsTheModuleThenMovesThePcSide) {
    q7test::FakeWorld world;
    world.port.open = true;
    world.port.baud = 9600;
    // The module acknowledges at the new speed, after the discard.
    world.port.respond = [&](const ByteString&) { return ByteString{}; };
    // Feeding from the pump makes the byte arrive while the sequence is waiting. Fed before the
    // call, it would be lost in the flush.
    world.pump.onPump = [&] { world.port.Feed({0x06}, 40); };
    q7::ChangeSpeed(world.engine, "128/129", world.log.Sink());
    // Removes the hook so that later pumping cannot feed another acknowledgement.
    world.pump.onPump = nullptr;
    ASSERT_EQ(world.port.writes.size(), 1u);
    // 0x0E is 14, the device index of "128/129"; the port itself gets the rate 129032.
    EXPECT_EQ(world.port.writes[0], (ByteString{'Q', 0x0E}));
    EXPECT_EQ(world.port.baud, 129032);
    EXPECT_TRUE(world.port.dtr);
    EXPECT_EQ(world.port.flushCalls, 1);
    EXPECT_EQ(world.log.lines.back(), "Set Comm Speed 128/129 <Ack>");
}

// Neither failure ends the sequence: both prompts appear in order, and the wait for an answer
// still takes place. No reply is scripted, so the log ends with <No response>.
TEST(ChangeSpeed, SettingsFailuresAreShownAndTheChangeGoesOn) {
    q7test::FakeWorld world;
    world.port.open = true;
    world.port.readSettingsOk = false;
    world.port.writeSettingsOk = false;
    q7::ChangeSpeed(world.engine, "19200", world.log.Sink());
    EXPECT_EQ(world.prompts.messages,
              (std::vector<std::string>{"Error from get", "Error from Set"}));
    EXPECT_EQ(world.log.lines.back(), "Set Comm Speed 19200 <No response>");
}

TEST(ChangeSpeed, AFixedSpeedPortIsNotToldAnything) {
    q7test::FakeWorld world;
    world.port.open = true;
    world.port.baud = 9600;
    world.port.fixedSpeedReason = "the bridge runs at a speed of its own";
    EXPECT_FALSE(q7::ChangeSpeed(world.engine, "115200", world.log.Sink()));
    // The module would follow a "Q" the line cannot: nothing is sent or changed.
    EXPECT_TRUE(world.port.writes.empty());
    EXPECT_EQ(world.port.baud, 9600);
    const std::string text =
        "Set Comm Speed 115200 not possible: the bridge runs at a speed of its own";
    EXPECT_EQ(world.prompts.messages, (std::vector<std::string>{text}));
    EXPECT_EQ(world.log.lines.back(), text);
}

// The fake port starts closed. The last reply has to be empty too, so that no earlier answer is
// taken for this command's.
TEST(ChangeSpeed, WithoutPortOnlyLogs) {
    q7test::FakeWorld world;
    q7::ChangeSpeed(world.engine, "57600", world.log.Sink());
    EXPECT_TRUE(world.port.writes.empty());
    EXPECT_TRUE(world.engine.LastReply().empty());
    EXPECT_EQ(world.log.lines.back(), "Set Comm Speed 57600 <No Display>");
}

TEST(CheckResp, DrainsWhatIsWaiting) {
    q7test::FakeWorld world;
    world.port.open = true;
    world.port.Feed({0x41, 0x42, 0x43});
    q7::CheckResp(world.engine, world.log.Sink());
    EXPECT_EQ(world.log.lines.back(), "Check combuff <41 42 43>");
    // The first call consumed the three bytes, so the second finds nothing.
    q7::CheckResp(world.engine, world.log.Sink());
    EXPECT_EQ(world.log.lines.back(), "Check combuff <No response>");
}

TEST(SetLineControl, ActsOnlyOnAnOpenPort) {
    q7test::FakeWorld world;
    q7::SetLineControl(world.engine, q7::LineControl::ClearDtr);
    // The line starts raised, and a request on a closed port must leave it that way.
    EXPECT_TRUE(world.port.dtr);
    world.port.open = true;
    q7::SetLineControl(world.engine, q7::LineControl::ClearDtr);
    q7::SetLineControl(world.engine, q7::LineControl::ClearRts);
    EXPECT_FALSE(world.port.dtr);
    EXPECT_FALSE(world.port.rts);
}

} // namespace
