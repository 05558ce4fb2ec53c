#include "card/FatCommands.h"
#include "q7test/ByteLists.h"
#include "q7test/Fakes.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

using q7test::B;

// Names end in a zero byte, and numbers wider than a byte go high byte first: 300 becomes 01 2C,
// and the size 25 after "Fnt1" becomes 00 00 00 19. Class 1 widens the copy-screen fields from one
// byte to two, so 50 turns into 00 32.
TEST(FatCommands, BuildTheirBytes) {
    struct Case {
        const char* label;
        CommandBytes built;
        ByteString expected;
    };
    // Left at its defaults on purpose: the two copy-screen rows also pin the default size and file
    // name.
    const CopyScreenFatPanel copy;
    const Case cases[] = {
        {"display image, class 0", BuildDisplayImageFat({}, 0),
         B({0x40, 0x6D, 0x46, 0x6E, 0, 0, 0, 0, 0, 0, 0})},
        {"display image, class 1", BuildDisplayImageFat({"A", 300, 2, 1, 65536}, 1),
         B({0x40, 0x6D, 'A', 0, 0x01, 0x2C, 0, 2, 0, 1, 0, 0})},
        {"dir", BuildDirFat("*"), B({0x40, 0x64, '*', 0})},
        {"erase", BuildEraseFat("abcd"), B({0x40, 0x65, 'a', 'b', 'c', 'd', 0})},
        {"run", BuildRunProgramFat("Try1"), B({0x40, 0x70, 'T', 'r', 'y', '1', 0})},
        {"copy screen, class 0", BuildCopyScreenFat(copy, 0),
         B({0x40, 0x63, 0, 0, 50, 1, 's', 'c', 'r', 's', 'a', 'v', 'e', 0})},
        {"copy screen, class 1", BuildCopyScreenFat(copy, 1),
         B({0x40, 0x63, 0, 0, 0, 0, 0, 50, 0, 1, 's', 'c', 'r', 's', 'a', 'v', 'e', 0})},
        {"write head", BuildWriteFatCommand(0x0A, "Fnt1", 25),
         B({0x40, 0x74, 0x0A, 'F', 'n', 't', '1', 0, 0, 0, 0, 0x19})},
        {"read head", BuildReadFatCommand(10, "Object.obj"),
         B({0x40, 0x61, 10, 'O', 'b', 'j', 'e', 'c', 't', '.', 'o', 'b', 'j', 0})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.label;
}

// The block size fills the low bits, append adds 0x80, and a false last argument adds 0x40. So 10
// with append and single acknowledgement is 0x80 + 0x40 + 0x0A = 0xCA, and 50 with append alone is
// 0x80 + 0x32 = 0xB2.
TEST(FatCommands, HandshakeByteCarriesBlockAppendAndSingleAck) {
    EXPECT_EQ(BuildWriteHandshake(10, false, true), 0x0A);
    EXPECT_EQ(BuildWriteHandshake(10, true, false), 0xCA);
    EXPECT_EQ(BuildWriteHandshake(0, false, false), 0x40);
    EXPECT_EQ(BuildWriteHandshake(50, true, true), 0xB2);
}

// A screen block whose height a one-byte field cannot carry would be cut in the header
// while every pixel still comes: refused.
TEST(FatCommands, HeadersThatDoNotFitAreRefused) {
    CopyScreenFatPanel tall;
    tall.height = 320;
    EXPECT_TRUE(CheckFields(tall, 0).has_value());
    EXPECT_FALSE(CheckFields(tall, 1).has_value());
    CopyScreenFatPanel wide;
    wide.width = 300;
    EXPECT_TRUE(CheckFields(wide, 0).has_value());
    EXPECT_FALSE(CheckFields(wide, 2).has_value());
    DisplayImageFatPanel far;
    // 256 is the first value that one byte cannot hold.
    far.y = 256;
    EXPECT_TRUE(CheckFields(far, 0).has_value());
}

// Each line feed closes a line, and what follows the last one decides the closing entry: nothing,
// 06, 15, or another single byte shown in decimal ('A' is 65). If several bytes are left, the
// whole reply is shown in hex, not just the tail: "A\nBC" gives 41 0A 42 43.
TEST(FatCommands, DirListingLines) {
    struct Case {
        const char* label;
        ByteString reply;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"two files", B("A.TXT\nB.TXT\n\x06"), {"A.TXT", "B.TXT", "<Ack>"}},
        {"refused", B({0x15}), {"<Nack>"}},
        {"nothing", {}, {"<No response>"}},
        {"empty line kept", B("\n\r\n"), {"", "\r", "<No response>"}},
        {"other byte", B("X\nA"), {"X", "<?65>"}},
        {"no line feed", B("AB\x06"), {"<41 42 06>"}},
        {"tail of several", B("A\nBC"), {"A", "<41 0A 42 43>"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirListingLines(c.reply), c.lines) << c.label;
}

// A listing that outlasts "@d"'s window: the rest is read while it still comes.
TEST(FatCommands, TheRestOfALongListingIsRead) {
    q7test::FakeWorld w;
    (void)w.port.Open("p");
    w.engine.Link().baud = 9600;
    ByteString tail;
    for (int i = 0; i < 200; ++i)
        tail.push_back(static_cast<Byte>('a' + i % 26));
    tail.push_back(0x06);
    // One byte every millisecond, as at 9600 baud.
    for (std::size_t i = 0; i < tail.size(); ++i)
        w.port.Feed({tail[i]}, static_cast<std::uint32_t>(i + 1));
    w.port.Feed({0x41}, 5000); // long after: not part of the listing
    ByteString reply = B("x");
    ReadRestOfListing(w.engine, reply);
    EXPECT_EQ(reply.size(), 1 + tail.size());
    EXPECT_EQ(reply.back(), 0x06);
}

// A module that reads its card between two lines pauses far longer than three byte
// times: the listing goes on until its status byte, and ends soon after that.
TEST(FatCommands, AListingWithPausesIsReadToItsStatus) {
    struct Case {
        const char* label;
        std::uint32_t pauseMs;
        Byte status;
    };
    for (const Case& c :
         {Case{"card reads", 150, 0x06}, Case{"slow card", 900, 0x15}, Case{"no pause", 1, 0x06}}) {
        q7test::FakeWorld w;
        (void)w.port.Open("p");
        w.engine.Link().baud = 115200;
        ByteString whole;
        std::uint32_t at = 0;
        for (const char* name : {"A.TXT\n", "B.TXT\n", "C.TXT\n"}) {
            at += c.pauseMs;
            for (const char* p = name; *p != '\0'; ++p) {
                w.port.Feed({static_cast<Byte>(*p)}, at);
                whole.push_back(static_cast<Byte>(*p));
            }
        }
        w.port.Feed({c.status}, at + c.pauseMs);
        whole.push_back(c.status);
        w.port.Feed({0x41}, at + c.pauseMs + 200); // the next command's: not the listing's
        ByteString reply;
        EXPECT_EQ(ReadRestOfListing(w.engine, reply), "") << c.label;
        EXPECT_EQ(reply, whole) << c.label;
    }
}

// A module that never stops: the window stays live, Stop ends the listing, and without
// Stop it is cut by its bounds with a reason.
TEST(FatCommands, AListingThatNeverEndsIsBounded) {
    struct Case {
        const char* label;
        ByteString chunk;
        std::uint32_t everyMs;
        const char* cut;
    };
    const std::vector<Case> cases{
        {"short lines", B("X\n"), 1, "Listing cut after 100000 lines"},
        {"slow lines", B("X\n"), 10, "Listing cut after 120 s"},
    };
    for (const Case& c : cases) {
        q7test::FakeWorld w;
        (void)w.port.Open("p");
        w.engine.Link().baud = 115200;
        // The port is kept fed a little ahead of the reads, from the event pump.
        std::uint32_t nextAt = 1;
        auto feed = [&] {
            for (; nextAt <= w.clock.now + 150; nextAt += c.everyMs)
                w.port.Feed(c.chunk, nextAt - w.clock.now);
        };
        w.pump.onPump = feed;
        feed();
        ByteString reply;
        EXPECT_EQ(ReadRestOfListing(w.engine, reply), c.cut) << c.label;
        EXPECT_GT(w.pump.calls, 0) << c.label;
    }

    q7test::FakeWorld w;
    (void)w.port.Open("p");
    int pumps = 0;
    w.pump.onPump = [&] {
        w.port.Feed(B("X\n"), 1);
        w.clock.Advance(150);
        if (++pumps == 3)
            w.engine.StopWaits();
    };
    w.port.Feed(B("X\n"), 1);
    ByteString reply;
    EXPECT_EQ(ReadRestOfListing(w.engine, reply), "");
    EXPECT_EQ(pumps, 3);
}

} // namespace
} // namespace q7
