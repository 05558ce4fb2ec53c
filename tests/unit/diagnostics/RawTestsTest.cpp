// The sector and byte tests against the emulator's card.
#include "DiagnosticsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace q7 {
namespace {

using Kind = TestOutcome::Kind;
using q7test::DiagnosticsWorld;

// A new world starts the sequence at sector 0 with fixed data, so the expected bytes can be
// written out.
TEST(SectorTest, OneSectorOnAGoodCard) {
    DiagnosticsWorld d;
    const TestOutcome out = WriteRandomSectors(d.run, 1, false);
    EXPECT_EQ(out.kind, Kind::Passed);
    // The first sector after start is 0, and its data begin so.
    const auto sector = d.m.module.ReadSector(0);
    EXPECT_EQ(ByteString(sector.begin(), sector.begin() + 4), (ByteString{0x10, 0xB9, 0x67, 0x8C}));
    // Each "@W" keeps its line; one progress line per phase follows, rewritten in place.
    ASSERT_EQ(d.lines.size(), 4u);
    EXPECT_TRUE(d.lines[0].starts_with("Write Sector ")) << d.lines[0];
    // The logged command is '@' 'W' (40 57), three address bytes for sector 0, and then the data,
    // whose first four bytes are those just read from the card.
    EXPECT_NE(d.lines[0].find("[40 57 00 00 00 10 B9 67 8C"), std::string::npos) << d.lines[0];
    EXPECT_TRUE(d.lines[0].ends_with("<Ack>")) << d.lines[0];
    EXPECT_EQ((std::vector<std::string>(d.lines.begin() + 1, d.lines.end())),
              (std::vector<std::string>{"Writing 1 Sector(s) - Done", "Reading 1 Sector(s) - Done",
                                        "Verify of 1 Sectors - OK"}));
    // The bar counts each sector twice, once written and once read: 1 * 2 = 2.
    EXPECT_EQ(d.bar.maximum, 2);
    EXPECT_EQ(d.bar.position, 2);
    EXPECT_FALSE(d.bar.Red());
    // A second run continues the sequence.
    EXPECT_EQ(WriteRandomSectors(d.run, 20, false).kind, Kind::Passed);
    EXPECT_EQ(d.lines.back(), "Verify of 20 Sectors - OK");
    EXPECT_EQ(std::count_if(d.lines.begin(), d.lines.end(),
                            [](const std::string& l) { return l.starts_with("Write Sector "); }),
              21);
}

// The sectors named in the faults are ones that a fresh generator draws within its first five, so
// each fault is met. Changing the draws means choosing new sector numbers here.
TEST(SectorTest, EveryFailureHasItsTextAndARedBar) {
    struct Case {
        const char* label;
        q7emu::Faults faults;
        std::function<void(const ByteString&, ByteString&)> tamper;
        Kind kind;
        const char* line;
        std::size_t writes; // "@W" sent
        std::size_t messages;
    };
    q7emu::Faults refuse642;
    refuse642.card.refuseSector = {642}; // the second sector drawn
    q7emu::Faults corrupt;
    corrupt.card.corruptSector = {{17634, 3}};
    q7emu::Faults shortSector;
    shortSector.card.shortSector = {{4148, 300}};
    // Only the reply to "@R" is emptied, so all five writes succeed. Each silent read then counts
    // as one error and shows one message, and the test goes on: 5 errors, 5 messages.
    const auto silentRead = [](const ByteString& w, ByteString& reply) {
        if (w.size() >= 2 && w[0] == '@' && w[1] == 'R')
            reply.clear();
    };
    // The Nak is followed by three more bytes, and it must still be seen as a refusal that ends
    // the test, not as a short sector to be counted.
    const auto nakRead = [](const ByteString& w, ByteString& reply) {
        if (w.size() >= 2 && w[0] == '@' && w[1] == 'R')
            reply = {0x15, 0, 0, 0};
    };
    const Case cases[] = {
        {"refusedWrite", refuse642, {}, Kind::Aborted, "Write Sector failed", 2, 0},
        {"silentReadBack",
         {},
         silentRead,
         Kind::VerifyFailed,
         "Verify failed 5 errors found",
         5,
         5},
        {"corruptedByte", corrupt, {}, Kind::VerifyFailed, "Verify failed 1 errors found", 5, 0},
        // The short sector is not compared, but counted: the test goes on and fails.
        {"shortSector", shortSector, {}, Kind::VerifyFailed, "Verify failed 1 errors found", 5, 1},
        {"refusedRead", {}, nakRead, Kind::Aborted, "NAK returned from read Sector", 5, 0},
    };
    for (const Case& c : cases) {
        DiagnosticsWorld d(c.faults);
        d.m.tamper = c.tamper;
        const TestOutcome out = WriteRandomSectors(d.run, 5, false);
        EXPECT_EQ(out.kind, c.kind) << c.label;
        EXPECT_EQ(d.lines.back(), c.line) << c.label;
        EXPECT_TRUE(d.bar.Red()) << c.label;
        EXPECT_EQ(d.WritesOf('W'), c.writes) << c.label;
        EXPECT_EQ(d.m.w.prompts.messages.size(), c.messages) << c.label;
        // Fewer than five writes means that the test ended in its write phase, so no read may
        // follow. The refused read also aborts, but after all five writes, and is left out here.
        if (c.kind == Kind::Aborted && c.writes < 5) {
            EXPECT_EQ(d.WritesOf('R'), 0u) << c.label;
        }
    }
}

// The card is passed as not FAT, so no question comes first. The seed must stay 0 as well: a
// refused start that used up numbers would shift the sectors of the next run.
TEST(RawTests, NoModuleStartsNothing) {
    DiagnosticsWorld d;
    d.NoPort();
    EXPECT_EQ(WriteRandomSectors(d.run, 20, false).kind, Kind::NotStarted);
    EXPECT_EQ(WriteRandomBytes(d.run, 20, false).kind, Kind::NotStarted);
    EXPECT_EQ(d.lines, (std::vector<std::string>{"Write Random Sectors + Verify <No Display>",
                                                 "Write Random Bytes + Verify <No Display>"}));
    EXPECT_TRUE(d.m.w.port.writes.empty());
    // Nothing was drawn: the next run still starts at sector 0.
    EXPECT_EQ(d.random.Seed(), 0u);
}

TEST(RawTests, AFatCardIsAskedAboutFirstAndNoStopsThem) {
    DiagnosticsWorld d;
    // One answer is queued for each run. Both refusals must come before the first write, since the
    // question is there to protect what is on the card. The later yes shows that the same call
    // then runs to its end.
    d.m.w.prompts.questionAnswers = {false, false};
    EXPECT_EQ(WriteRandomSectors(d.run, 3, true).kind, Kind::NotStarted);
    EXPECT_EQ(WriteRandomBytes(d.run, 3, true).kind, Kind::NotStarted);
    ASSERT_EQ(d.m.w.prompts.questions.size(), 2u);
    EXPECT_EQ(d.m.w.prompts.questions[0], kBootSectorQuestion);
    EXPECT_TRUE(d.m.w.port.writes.empty());
    d.m.w.prompts.questionAnswers = {true};
    EXPECT_EQ(WriteRandomSectors(d.run, 3, true).kind, Kind::Passed);
}

TEST(ByteTest, GoodCardAndEveryFailure) {
    {
        DiagnosticsWorld d;
        EXPECT_EQ(WriteRandomBytes(d.run, 30, false).kind, Kind::Passed);
        EXPECT_EQ(d.lines.back(), "Verify of 30 Bytes - OK");
        EXPECT_EQ(d.lines[0], "Writing 30 Bytes(s) - Done");
        // Thirty bytes written and thirty read back make 60 steps.
        EXPECT_EQ(d.bar.position, 60);
    }
    struct Case {
        const char* label;
        q7emu::Faults faults;
        std::function<void(const ByteString&, ByteString&)> tamper;
        Kind kind;
        const char* line;    // the last line, or "" when a message says it
        const char* message; // "" for none
    };
    // A new world for each case makes 0 the first address drawn, so a fault in sector 0 hits the
    // very first byte.
    q7emu::Faults refuse0;
    refuse0.card.refuseSector = {0}; // the first address drawn is 0
    q7emu::Faults corrupt0;
    corrupt0.card.corruptSector = {{0, 0}};
    // The hook compares the whole write, so only a bare "@r" loses its reply. Unlike in the sector
    // test, one silent read ends this test at once, and a message box reports it.
    const auto silentRead = [](const ByteString& w, ByteString& reply) {
        if (w == ByteString{'@', 'r'})
            reply.clear();
    };
    const Case cases[] = {
        {"refusedWrite", refuse0, {}, Kind::Aborted, "Write Byte failed", ""},
        {"corruptedByte", corrupt0, {}, Kind::VerifyFailed, "Verify failed 1 errors found", ""},
        {"silentRead", {}, silentRead, Kind::Aborted, "", "Incorrect length read back"},
    };
    for (const Case& c : cases) {
        DiagnosticsWorld d(c.faults);
        d.m.tamper = c.tamper;
        EXPECT_EQ(WriteRandomBytes(d.run, 4, false).kind, c.kind) << c.label;
        // An empty string means that the case makes no claim about that output, so the check is
        // skipped.
        if (*c.line) {
            EXPECT_EQ(d.lines.back(), c.line) << c.label;
        }
        if (*c.message) {
            ASSERT_EQ(d.m.w.prompts.messages.size(), 1u) << c.label;
            EXPECT_EQ(d.m.w.prompts.messages[0], c.message) << c.label;
        }
        EXPECT_TRUE(d.bar.Red()) << c.label;
    }
}

TEST(RawTests, StopEndsTheTestWithOneLine) {
    DiagnosticsWorld d;
    int pumps = 0;
    d.m.w.pump.onPump = [&] {
        // Stop is pressed once, on the third pump. Fewer than five of the 50 sectors may have gone
        // out by then, which shows that the test ends promptly and does not finish its write phase
        // first.
        if (++pumps == 3)
            d.m.w.engine.StopWaits();
    };
    EXPECT_EQ(WriteRandomSectors(d.run, 50, false).kind, Kind::Aborted);
    EXPECT_EQ(d.lines.back(), "Test stopped: the link was stopped or lost");
    EXPECT_LT(d.WritesOf('W'), 5u);
}

} // namespace
} // namespace q7
