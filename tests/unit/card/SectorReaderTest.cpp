/*
 * These tests run ReadSector against a scripted port and check how it sorts a module's answer to
 * "@R": a complete sector, a refusal, an answer that falls short, or no module to ask. The respond
 * hook supplies the reply as soon as the command is written, and Feed can queue a second part for
 * later. Each test builds its own world, so no bytes carry over from one case to the next.
 */
#include "card/SectorReader.h"
#include "q7test/Fakes.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

using Kind = SectorRead::Kind;

// Only the first byte varies, so a full sector can begin with 0x15 and show that length, not that
// byte alone, decides a refusal.
ByteString Sector(Byte first) {
    ByteString s(kSectorBytes, 0xA5);
    s[0] = first;
    return s;
}

// Every way a module can answer "@R", in the sector reader's terms.
TEST(SectorReader, AnswersAreOneOfFourKinds) {
    struct Case {
        const char* label;
        ByteString reply;      // what the module sends after the command
        std::uint32_t laterMs; // when a second part of it comes (0: none)
        ByteString later;
        Kind kind;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"whole", Sector(0x15), 0, {}, Kind::Ok, 512},
        {"loneNak", {0x15}, 0, {}, Kind::Refused, 1},
        {"fourByteNak", {0x15, 0x00, 0x00, 0x01}, 0, {}, Kind::Refused, 4},
        {"fourBytesNoNak", {0x06, 0x00, 0x00, 0x01}, 0, {}, Kind::Short, 4},
        {"silent", {}, 0, {}, Kind::Short, 0},
        // At a low speed the tail comes after the 2000 ms time-out: it completes the sector.
        {"lateTail", ByteString(300, 0x11), 2100, ByteString(212, 0x22), Kind::Ok, 512},
        {"stopsShort", ByteString(300, 0x11), 0, {}, Kind::Short, 300},
        {"extraBytesCut", ByteString(600, 0x33), 0, {}, Kind::Ok, 512},
    };
    for (const Case& c : cases) {
        q7test::FakeWorld w;
        (void)w.port.Open("p");
        w.engine.Link().deviceConnected = true;
        w.port.respond = [&](const ByteString&) {
            // Queued before the first part is returned: with 300 bytes at once and 212 at 2100 ms,
            // the sum is exactly 512.
            if (!c.later.empty())
                w.port.Feed(c.later, c.laterMs);
            return c.reply;
        };
        // Three different address bytes make a swapped order visible in the command checked below.
        const SectorRead r = ReadSector(w.engine, 0x010203, SendOptions{.log = false}, {});
        EXPECT_EQ(r.kind, c.kind) << c.label;
        EXPECT_EQ(r.bytes.size(), c.bytes) << c.label;
        ASSERT_EQ(w.port.writes.size(), 1u) << c.label;
        EXPECT_EQ(w.port.writes[0], (ByteString{'@', 'R', 0x01, 0x02, 0x03})) << c.label;
    }
}

TEST(SectorReader, NoPortAsksNobody) {
    q7test::FakeWorld w;
    const SectorRead r = ReadSector(w.engine, 5, SendOptions{.log = false}, {});
    EXPECT_EQ(r.kind, Kind::NoModule);
    EXPECT_TRUE(r.bytes.empty());
}

TEST(SectorReader, ALostDeviceEndsTheCompletion) {
    q7test::FakeWorld w;
    (void)w.port.Open("p");
    w.port.respond = [&](const ByteString&) { return ByteString(100, 0x01); };
    int reads = 0;
    w.pump.onPump = [&] {
        // The port goes at the third pump, with 100 of the 512 bytes supplied, so the wait for the
        // rest must end early.
        if (++reads == 3)
            w.port.Vanish();
    };
    const SectorRead r = ReadSector(w.engine, 5, SendOptions{.log = false}, {});
    EXPECT_EQ(r.kind, Kind::Short);
    EXPECT_FALSE(w.port.IsOpen());
    EXPECT_TRUE(w.engine.LinkLost());
}

} // namespace
} // namespace q7
