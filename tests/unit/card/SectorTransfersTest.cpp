/*
 * These tests drive the two sector loops, file to card and card to file, through the engine of a
 * CardWorld that keeps its own sectors and answers the commands. Checks are made at both ends: the
 * commands on the port with their addresses, and the bytes that reached the card or the file.
 * Faults come in through the tamper hook, which changes a reply, or the pump hook, which acts
 * while the engine waits. The log lines matter too, because they tell the user why a transfer
 * ended.
 */
#include "card/SectorTransfers.h"
#include "card/SectorReader.h"

#include "CardWorld.h"
#include "q7test/ByteLists.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace q7 {
namespace {

using q7test::CardWorld;
using q7test::TempDir;
using Kind = TransferEnd::Kind;

// Searching backwards from position 0 can match only at the start, so the rest of a long line is
// never scanned.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

TEST(WriteSectors, AFileGoesToConsecutiveSectorsPaddedWithZeros) {
    struct Case {
        const char* label;
        std::size_t fileBytes;
        std::int64_t start;
        std::vector<std::string> addresses; // of the "@W" commands, in hex
    };
    // 1000 bytes from sector 5 fill it and put 488 bytes in sector 6. Exactly 1024 bytes must not
    // add a third, empty sector, and an empty file sends no command yet still ends as Done. Sector
    // 65536 is the first to need the high address byte.
    const Case cases[] = {
        {"empty", 0, 5, {}},
        {"oneByte", 1, 0, {"00 00 00"}},
        {"thousandBytes", 1000, 5, {"00 00 05", "00 00 06"}},
        {"exactlyTwoSectors", 1024, 7, {"00 00 07", "00 00 08"}},
        {"fromSector65536", 10, 65536, {"01 00 00"}},
    };
    for (const Case& c : cases) {
        CardWorld card;
        TempDir dir;
        const ByteString data = CardWorld::Pattern(c.fileBytes, 3);
        const std::string path = dir.WriteFile("in.bin", data);
        const TransferEnd end = WriteSectors(card.w.engine, path, c.start, card.w.log.Sink());
        EXPECT_EQ(end.kind, Kind::Done) << c.label;
        const auto writes = card.Writes('W');
        ASSERT_EQ(writes.size(), c.addresses.size()) << c.label;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            // Two command bytes, three address bytes and a full 512 bytes of data, even when the
            // file ends inside the sector.
            EXPECT_EQ(writes[i].size(), 517u) << c.label;
            EXPECT_EQ(HexOfBytes(std::span(writes[i]).subspan(2, 3)), c.addresses[i]) << c.label;
            // The slice of the file that belongs in sector i. For 1000 bytes and i = 1 it runs
            // from 512 to 1000; without the min it would read past the end of data.
            ByteString expected(data.begin() + static_cast<long>(i * 512),
                                data.begin() +
                                    static_cast<long>(std::min(data.size(), i * 512 + 512)));
            // Fills the short last slice with zeros, 24 of them in the 1000-byte case, which is
            // the padding the card must hold.
            expected.resize(512, 0x00);
            EXPECT_EQ(card.CardSector(static_cast<std::uint32_t>(c.start) +
                                      static_cast<std::uint32_t>(i)),
                      expected)
                << c.label;
        }
        // No transaction lines: only the total time.
        ASSERT_EQ(card.w.log.lines.size(), 1u) << c.label;
        EXPECT_TRUE(StartsWith(card.w.log.lines[0], "Total time =  ")) << c.label;
    }
}

// Sector 16777216 would go out as sector 0, the boot sector.
TEST(WriteSectors, StopsBeforeWrappingToSectorZero) {
    CardWorld card;
    TempDir dir;
    // 1000 bytes need two sectors, but from kLastSector only one is left, so the first half goes
    // out and the second has nowhere to go.
    const std::string path = dir.WriteFile("in.bin", CardWorld::Pattern(1000, 1));
    const TransferEnd end = WriteSectors(card.w.engine, path, kLastSector, card.w.log.Sink());
    EXPECT_EQ(end.kind, Kind::Failed);
    const auto writes = card.Writes('W');
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(HexOfBytes(std::span(writes[0]).subspan(2, 3)), "FF FF FF");
    // An untouched sector reads as zeros here, so this shows that the second half did not land at
    // the start of the card.
    EXPECT_EQ(card.CardSector(0), ByteString(512, 0x00));
    ASSERT_FALSE(card.w.log.lines.empty());
    EXPECT_NE(card.w.log.lines[0].find("stopped before sector 16777216"), std::string::npos);
}

TEST(WriteSectors, AStartSectorOutsideTheCardSendsNothing) {
    // One below and one above the valid range. Both must be caught before the first command,
    // unlike the case above, where the start is valid and the range runs out later.
    for (const std::int64_t start : {std::int64_t{-1}, std::int64_t{kLastSector} + 1}) {
        CardWorld card;
        TempDir dir;
        const std::string path = dir.WriteFile("in.bin", CardWorld::Pattern(10, 1));
        EXPECT_EQ(WriteSectors(card.w.engine, path, start, card.w.log.Sink()).kind, Kind::Failed);
        EXPECT_TRUE(card.w.port.writes.empty()) << start;
        ASSERT_EQ(card.w.log.lines.size(), 1u);
        EXPECT_NE(card.w.log.lines[0].find("nothing was sent"), std::string::npos);
    }
}

TEST(WriteSectors, SectorsNotAcknowledgedAreCountedAndFailTheTransfer) {
    CardWorld card;
    int seen = 0;
    card.tamper = [&seen](const ByteString& command, ByteString& reply) {
        // The order of the two conditions matters: seen rises only for sector writes, so other
        // commands do not shift the count. Sectors 1 and 3 get 0x15 and sector 2 keeps its
        // acknowledgement, which gives "2 of 3".
        if (command[1] == 'W' && ++seen != 2)
            reply = {0x15};
    };
    TempDir dir;
    // 1500 bytes make three sectors: 512, 512 and 476 padded.
    const std::string path = dir.WriteFile("in.bin", CardWorld::Pattern(1500, 1));
    EXPECT_EQ(WriteSectors(card.w.engine, path, 0, card.w.log.Sink()).kind, Kind::Failed);
    EXPECT_EQ(card.Writes('W').size(), 3u); // the next sector is still sent
    ASSERT_EQ(card.w.log.lines.size(), 2u);
    EXPECT_TRUE(StartsWith(card.w.log.lines[0], "Total time =  "));
    EXPECT_EQ(card.w.log.lines[1], "2 of 3 sectors were not acknowledged");
}

TEST(WriteSectors, StopsWhenThePortIsLost) {
    CardWorld card;
    int pumps = 0;
    card.w.pump.onPump = [&] {
        if (++pumps == 3)
            card.w.port.Vanish();
    };
    TempDir dir;
    // Twenty sectors are far more than three pumps can carry, so the port is gone well before the
    // file is through.
    const std::string path = dir.WriteFile("in.bin", CardWorld::Pattern(512 * 20, 1));
    EXPECT_EQ(WriteSectors(card.w.engine, path, 0, card.w.log.Sink()).kind, Kind::Failed);
    // Only an upper bound, since the number of pumps a sector takes is not part of what is tested.
    EXPECT_LT(card.Writes('W').size(), 20u);
    bool stopLine = false;
    for (const std::string& line : card.w.log.lines)
        stopLine = stopLine || line.find("the port was lost") != std::string::npos;
    EXPECT_TRUE(stopLine);
}

TEST(WriteSectors, AFileThatCannotBeReadIsAFileError) {
    TempDir dir;
    // A folder exists but has no bytes to read, so a check that the path exists would not be
    // enough to refuse it.
    std::filesystem::create_directory(dir.File("folder"));
    for (const std::string& path : {dir.File("none"), dir.File("folder")}) {
        CardWorld card;
        const TransferEnd end = WriteSectors(card.w.engine, path, 0, card.w.log.Sink());
        EXPECT_EQ(end.kind, Kind::FileError) << path;
        // The message must name the path, so that the user can tell which file failed.
        EXPECT_NE(end.message.find(path), std::string::npos) << end.message;
        EXPECT_TRUE(card.w.port.writes.empty()) << path;
    }
}

TEST(ReadSectors, ConsecutiveSectorsStreamIntoTheFile) {
    struct Case {
        const char* label;
        std::int64_t start;
        std::int64_t count;
    };
    // The last case steps from 65535 to 65536, where the two low address bytes roll over from FF
    // FF to 00 00 and the high byte becomes 1. A count of 0 still leaves an empty out.bin, as the
    // checks on the file and the folder show.
    const Case cases[] = {{"none", 3, 0}, {"one", 0, 1}, {"three", 10, 3}, {"across64k", 65535, 2}};
    for (const Case& c : cases) {
        CardWorld card;
        ByteString expected;
        for (std::int64_t i = 0; i < c.count; ++i) {
            // Each sector gets its own seed, so one that is repeated, skipped or written out of
            // order changes the file.
            const ByteString s = CardWorld::Pattern(512, static_cast<Byte>(i + 1));
            card.PutSector(static_cast<std::uint32_t>(c.start + i), s);
            Append(expected, s);
        }
        TempDir dir;
        const std::string path = dir.File("out.bin");
        const TransferEnd end =
            ReadSectors(card.w.engine, path, c.start, c.count, true, card.w.log.Sink());
        EXPECT_EQ(end.kind, Kind::Done) << c.label;
        EXPECT_EQ(TempDir::Read(path), expected) << c.label;
        EXPECT_EQ(card.Writes('R').size(), static_cast<std::size_t>(c.count)) << c.label;
        ASSERT_EQ(card.w.log.lines.size(), 1u) << c.label;
        EXPECT_TRUE(StartsWith(card.w.log.lines[0], "Total time =  ")) << c.label;
        // Only the file: no temporary file is left beside it.
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.bin"}) << c.label;
    }
}

// The second sector stops at 300 bytes: in the window the first sector stays in the
// file; headless the old file is left as it was.
TEST(ReadSectors, AShortSectorStopsTheRead) {
    for (const bool keepPartial : {true, false}) {
        CardWorld card;
        card.PutSector(20, CardWorld::Pattern(512, 9));
        card.tamper = [](const ByteString& command, ByteString& reply) {
            // Byte 4 is the lowest of the three address bytes, which is enough to pick out sector
            // 21 in this small range. Checking for 'R' first leaves other commands alone.
            if (command[1] == 'R' && command[4] == 21)
                reply.resize(300);
        };
        TempDir dir;
        const ByteString old = {1, 2, 3};
        // The file has content beforehand, so that a failed read can be seen either to replace it
        // or to leave it untouched.
        const std::string path = dir.WriteFile("out.bin", old);
        const TransferEnd end =
            ReadSectors(card.w.engine, path, 20, 3, keepPartial, card.w.log.Sink());
        EXPECT_EQ(end.kind, Kind::Failed);
        ASSERT_EQ(card.w.log.lines.size(), 1u);
        EXPECT_EQ(card.w.log.lines[0], "Error reading Sector 21,bytes read = 300");
        // With keepPartial the file holds sector 20 alone: none of the 300 bytes of sector 21 are
        // kept. Without it the three old bytes survive, so the new data must not reach this path
        // until the read has succeeded.
        EXPECT_EQ(TempDir::Read(path), keepPartial ? CardWorld::Pattern(512, 9) : old);
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.bin"});
        // Sectors 20 and 21 were asked for; 22 never is, because the loop ends at the first short
        // one.
        EXPECT_EQ(card.Writes('R').size(), 2u);
    }
}

// A module that sends 10 stray bytes right after each sector: they are still on the
// line when the next "@R" goes out. They are discarded and counted, and every sector
// lands in the file unshifted.
TEST(ReadSectors, StrayBytesAfterASectorAreDiscardedAndCounted) {
    CardWorld card;
    ByteString expected;
    for (std::uint32_t s = 0; s < 3; ++s) {
        card.PutSector(s, CardWorld::Pattern(512, static_cast<Byte>(s + 1)));
        expected = q7test::Cat(expected, CardWorld::Pattern(512, static_cast<Byte>(s + 1)));
    }
    std::size_t strayAfter = 0;
    card.w.pump.onPump = [&] {
        // The end of each "@R": the strays follow the sector one byte time later.
        if (card.Writes('R').size() > strayAfter && card.w.engine.LastReply().size() == 512) {
            card.w.port.Feed(ByteString(10, 0x5A), 1);
            strayAfter = card.Writes('R').size();
        }
    };
    TempDir dir;
    const std::string path = dir.File("out.bin");
    const TransferEnd end = ReadSectors(card.w.engine, path, 0, 3, false, card.w.log.Sink());
    EXPECT_EQ(end.kind, Kind::Done);
    EXPECT_EQ(TempDir::Read(path), expected);
    ASSERT_EQ(card.w.log.lines.size(), 2u);
    // Three batches of 10 make 30, so the strays after the last sector count as well, though no
    // further "@R" follows them.
    EXPECT_EQ(card.w.log.lines[0],
              "Read Sectors: 30 bytes that came beyond their sectors were discarded");
}

// A byte that arrives late from an earlier exchange must not become a sector's first.
TEST(ReadSectors, StaleInputIsDiscardedBeforeEachRead) {
    CardWorld card;
    const ByteString sector = CardWorld::Pattern(512, 4);
    card.PutSector(0, sector);
    card.PutSector(1, sector);
    // These two bytes are waiting before the first command, and the hook below covers the gap
    // between the two reads.
    card.w.port.Feed({0xEE, 0xEF});
    bool fed = false;
    card.w.pump.onPump = [&] {
        // After the first sector: a late byte, already there when the next "@R" goes out.
        if (!fed && card.Writes('R').size() == 1 && card.w.engine.LastReply().size() == 512) {
            card.w.port.Feed({0xEE});
            fed = true;
        }
    };
    TempDir dir;
    const std::string path = dir.File("out.bin");
    ASSERT_EQ(ReadSectors(card.w.engine, path, 0, 2, true, card.w.log.Sink()).kind, Kind::Done);
    EXPECT_EQ(TempDir::Read(path), q7test::Cat(sector, sector));
}

// Closing the window stops the waits; both loops end with a line of their own.
TEST(SectorTransfers, AStopEndsTheLoop) {
    for (const bool reading : {false, true}) {
        CardWorld card;
        const Byte sub = reading ? 'R' : 'W';
        // Once the second sector's exchange is over.
        int exchanges = 0;
        // The observer counts whole exchanges, so the stop falls between sectors and not inside
        // one. With five sectors to go, exactly two commands must have been sent.
        card.w.engine.SetTransactionObserver([&card, &exchanges](const Transaction&) {
            if (++exchanges == 2)
                card.w.engine.StopWaits();
        });
        TempDir dir;
        const std::string in = dir.WriteFile("in.bin", CardWorld::Pattern(512 * 5, 1));
        const std::string out = dir.File("out.bin");
        const TransferEnd end = reading
                                    ? ReadSectors(card.w.engine, out, 0, 5, true, card.w.log.Sink())
                                    : WriteSectors(card.w.engine, in, 0, card.w.log.Sink());
        EXPECT_EQ(end.kind, Kind::Failed) << reading;
        EXPECT_EQ(card.Writes(sub).size(), 2u) << reading;
        bool stopped = false;
        for (const std::string& line : card.w.log.lines)
            stopped = stopped || line.find("stopped") != std::string::npos;
        EXPECT_TRUE(stopped) << reading;
        if (reading) {
            // The read was started with keepPartial, so both finished sectors, 2 x 512 bytes, stay
            // in the file after the stop.
            EXPECT_EQ(TempDir::Read(out).size(), 1024u);
        }
    }
}

TEST(ReadSectors, RangesPastTheLastSectorReadNothing) {
    CardWorld card;
    TempDir dir;
    const std::string path = dir.File("out.bin");
    // The start itself is valid, but the second sector would be 16777216, so the range has to be
    // judged as a whole before anything is read.
    EXPECT_EQ(ReadSectors(card.w.engine, path, kLastSector, 2, true, card.w.log.Sink()).kind,
              Kind::Failed);
    EXPECT_EQ(ReadSectors(card.w.engine, path, -1, 1, true, card.w.log.Sink()).kind, Kind::Failed);
    EXPECT_TRUE(card.w.port.writes.empty());
    // The range check comes before the file is created, so a refused read leaves nothing behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ReadSectors, AFileThatCannotBeCreatedReadsNothing) {
    CardWorld card;
    TempDir dir;
    // A path below a regular file cannot be created whatever rights the test runs with, which
    // makes this failure dependable.
    const std::string blocker = dir.WriteFile("file", {1});
    const TransferEnd end =
        ReadSectors(card.w.engine, blocker + "/out.bin", 0, 1, true, card.w.log.Sink());
    EXPECT_EQ(end.kind, Kind::FileError);
    EXPECT_FALSE(end.message.empty());
    // The file is tried before the first "@R", so the module is not kept busy for data that has
    // nowhere to go.
    EXPECT_TRUE(card.w.port.writes.empty());
}

TEST(ReadSectors, WithoutAFileTheSectorsAreStillRead) {
    CardWorld card;
    // With no path there is nothing to create or replace, but the commands and their count stay
    // the same as with one.
    EXPECT_EQ(ReadSectors(card.w.engine, std::nullopt, 0, 2, true, card.w.log.Sink()).kind,
              Kind::Done);
    EXPECT_EQ(card.Writes('R').size(), 2u);
}

} // namespace
} // namespace q7
