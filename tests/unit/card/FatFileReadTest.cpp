/*
 * Runs ReadFatFile against a fake serial port on virtual time and checks what it leaves behind:
 * the PC file, the progress bar, the log, the prompts and the bytes written to the port. In most
 * tests ReadRun puts the emulator's module model behind the port. The command is answered with a
 * four-byte size, and acknowledgements then draw the data blocks and a closing status byte. Faults
 * come in through the tamper hook, the event pump or an unusable PC path. The last test scripts
 * the port by hand, because it needs bytes that arrive slowly.
 */
#include "card/FatFileRead.h"
#include "q7test/ByteLists.h"
#include "q7test/ModuleOnPort.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace q7 {
namespace {

using q7test::B;
using q7test::ModuleOnPort;
using q7test::RecordingProgress;
using q7test::TempDir;

// Gives 5, 18, 31 and so on. The step is odd, so the values repeat only after 256 bytes, and a
// dropped or doubled block of 10 or 50 bytes shows up in a comparison.
ByteString Data(std::size_t n) {
    return q7test::Pattern(n, 13, 5);
}

// One transfer with its own module, folder and bar. Make a new one for each case, since the port's
// writes and the log lines pile up and the tests index them from the start.
struct ReadRun : ModuleOnPort {
    TempDir dir;
    RecordingProgress bar;
    // Built from dir, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::string pc = dir.File("pc.bin");
    // The flags come in another order here than in ReadFatFile, which takes doubleAck after reset
    // and logAll. All three are bool, so a mix-up would still compile.
    Status Read(int block, bool doubleAck = true, bool reset = true, bool logAll = false) {
        return ReadFatFile(w.engine, pc, block, "F.TXT", bar, reset, logAll, doubleAck,
                           w.log.Sink());
    }
    // The acknowledgement bytes the PC sent.
    std::size_t Acks() const {
        std::size_t acks = 0;
        // Starts at 1 because write 0 is the read command, where a 0x06 would not be an
        // acknowledgement.
        for (std::size_t i = 1; i < w.port.writes.size(); ++i)
            acks += static_cast<std::size_t>(
                std::count(w.port.writes[i].begin(), w.port.writes[i].end(), Byte{0x06}));
        return acks;
    }
};

// How many acknowledgements go out for the Parts' files, and the bar.
TEST(ReadFatFile, AcknowledgesEachBlockOnceAndStaysOneAhead) {
    struct Case {
        const char* label;
        std::size_t size;
        int block;
        bool doubleAck;
        std::size_t acks;
        std::size_t atStart; // bytes of the first acknowledgement write
        std::int64_t blocks;
    };
    // 25 bytes in tens make blocks of 10, 10 and 5. Double sends two acknowledgements at the start
    // and one later; single sends them one by one, and both total three. A 10-byte file has no
    // second block to ask for ahead, so double starts with one, as it does for block size 1. Block
    // 0 takes the whole file on one acknowledgement and moves the bar by one.
    const Case cases[] = {
        {"25 in tens, double", 25, 10, true, 3, 2, 3},
        {"25 in tens, single", 25, 10, false, 3, 1, 3},
        {"20 in tens, single", 20, 10, false, 2, 1, 2},
        {"30 in tens, double", 30, 10, true, 3, 2, 3},
        {"10 in tens, double", 10, 10, true, 1, 1, 1},
        {"block 1, double", 3, 1, true, 3, 1, 3},
        {"no handshaking", 25, 0, true, 1, 1, 1},
        {"50 in 50s", 100000, 50, true, 2000, 2, 2000},
    };
    for (const Case& c : cases) {
        ReadRun run;
        run.module.PutFile("F.TXT", Data(c.size));
        ASSERT_TRUE(run.Read(c.block, c.doubleAck)) << c.label << ": " << run.w.log.lines.back();
        EXPECT_EQ(run.Acks(), c.acks) << c.label;
        // Stops here if no acknowledgement was sent, since the next check indexes write 1.
        ASSERT_GE(run.w.port.writes.size(), 2u) << c.label;
        EXPECT_EQ(run.w.port.writes[1].size(), c.atStart) << c.label;
        EXPECT_EQ(run.bar.maximum, c.blocks) << c.label;
        EXPECT_EQ(run.bar.position, c.blocks) << c.label;
        EXPECT_EQ(TempDir::Read(run.pc), Data(c.size)) << c.label;
        EXPECT_EQ(run.w.port.mode, ReadMode::Normal) << c.label;
        ASSERT_EQ(run.w.log.lines.size(), 2u) << c.label;
        // The size is logged in the module's byte order, high first: 100000 shows as 00 01 86 A0.
        // The top byte is a literal 0, which holds only for files below 16 MiB.
        EXPECT_EQ(run.w.log.lines[0], "Start Read FAT, Handshaking=" + std::to_string(c.block) +
                                          " [" + HexOfBytes(run.w.port.writes[0]) +
                                          "] Filesize = " + std::to_string(c.size) + " Bytes  <" +
                                          HexOfBytes(B({0, static_cast<int>(c.size >> 16),
                                                        static_cast<int>((c.size >> 8) & 0xFF),
                                                        static_cast<int>(c.size & 0xFF)})) +
                                          ">")
            << c.label;
        EXPECT_TRUE(run.w.log.lines[1].starts_with("End Read FAT, ")) << c.label;
        EXPECT_TRUE(run.w.log.lines[1].ends_with(" Baud <Ack>")) << run.w.log.lines[1];
    }
}

TEST(ReadFatFile, LogAllShowsTheAcknowledgementsWithTheirBlocks) {
    ReadRun run;
    run.module.PutFile("F.TXT", Data(25));
    ASSERT_TRUE(run.Read(10, true, true, true));
    const ByteString d = Data(25);
    const auto& l = run.w.log.lines;
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1], "[06 06] <" + HexOfBytes(ByteString(d.begin(), d.begin() + 10)) + ">");
    // The second and third blocks share a line: 10 + 5 bytes follow the single acknowledgement
    // that asked for the last block.
    EXPECT_EQ(l[2], "[06] <" + HexOfBytes(ByteString(d.begin() + 10, d.end())) + ">");
}

TEST(ReadFatFile, CountsOnFromTheBarWithoutReset) {
    ReadRun run;
    run.module.PutFile("F.TXT", Data(25));
    run.bar.position = 4;
    ASSERT_TRUE(run.Read(10, true, false));
    // Without reset the maximum is left alone, so it keeps the recorder's initial -1, while the
    // three blocks move the position from 4 to 7.
    EXPECT_EQ(run.bar.maximum, -1);
    EXPECT_EQ(run.bar.position, 7);
}

// Every way the transfer can fail: the line or message, a red bar, and no PC file (an
// old one stays as it was).
TEST(ReadFatFile, EveryFaultLeavesThePcFileAlone) {
    struct Case {
        const char* label;
        std::size_t at; // the PC's write whose reply is replaced (0: the command)
        ByteString reply;
        const char* line;    // the last log line, or
        const char* message; // the message shown
    };
    const ByteString d = Data(25);
    // Write 0 is the command, write 1 the double acknowledgement for blocks one and two, write 2
    // the one for the last five bytes. The stall therefore delivers one and a half blocks, and the
    // last two cases send five data bytes followed by two status bytes or none.
    const Case cases[] = {
        {"short size", 0, B({0, 0, 0}), nullptr, "Timeout reading file length"},
        {"stall in the data", 1, ByteString(d.begin(), d.begin() + 15), "Timeout waiting for data",
         nullptr},
        {"double final", 2, B({0x33, 0x34, 0x35, 0x36, 0x37, 0x06, 0x06}),
         "Incorrect acknowledgement 1", nullptr},
        {"no final", 2, B({0x33, 0x34, 0x35, 0x36, 0x37}), "Incorrect acknowledgement 1", nullptr},
    };
    for (const Case& c : cases) {
        ReadRun run;
        run.module.PutFile("F.TXT", d);
        TempDir::Write(run.pc, B("old"));
        std::size_t writes = 0;
        // Called once for each write of the PC, so the counter gives the index of the write being
        // answered.
        run.tamper = [&](const ByteString&, ByteString& reply) {
            if (writes++ == c.at)
                reply = c.reply;
        };
        EXPECT_FALSE(run.Read(10)) << c.label;
        if (c.line) {
            EXPECT_EQ(run.w.log.lines.back(), c.line) << c.label;
        }
        if (c.message) {
            ASSERT_EQ(run.w.prompts.messages.size(), 1u) << c.label;
            EXPECT_EQ(run.w.prompts.messages[0], c.message) << c.label;
            EXPECT_EQ(run.w.port.writes.size(), 1u) << c.label; // nothing after the command
        }
        EXPECT_TRUE(run.bar.Red()) << c.label;
        EXPECT_EQ(TempDir::Read(run.pc), B("old")) << c.label;
        // No half-written work file may stay beside the old one.
        EXPECT_EQ(run.dir.Files(), std::vector<std::string>{"pc.bin"}) << c.label;
        EXPECT_EQ(run.w.port.mode, ReadMode::Normal) << c.label;
    }
}

TEST(ReadFatFile, AnEmptyOrMissingFileWritesNothing) {
    struct Case {
        const char* label;
        bool present;
        const char* line;
    };
    // Both cases report a size of zero and share the log text; only the status byte at the end
    // tells an empty file from a missing one.
    for (const Case& c : {Case{"empty", true, "Read file on MC Fat, empty file <Ack>"},
                          Case{"missing", false, "Read file on MC Fat, empty file <Nak>"}}) {
        ReadRun run;
        if (c.present)
            run.module.PutFile("F.TXT", {});
        EXPECT_FALSE(run.Read(10)) << c.label;
        EXPECT_EQ(run.w.log.lines.back(), c.line) << c.label;
        EXPECT_EQ(run.bar.maximum, 0) << c.label;
        EXPECT_TRUE(run.bar.Red()) << c.label;
        EXPECT_FALSE(std::filesystem::exists(run.pc)) << c.label;
    }
}

// The end line and success come only once the PC file is written.
TEST(ReadFatFile, APcFileThatCannotBeWrittenFails) {
    ReadRun run;
    run.module.PutFile("F.TXT", Data(25));
    // The parent folders do not exist, so the transfer itself can run and the failure comes from
    // the PC side.
    run.pc = run.dir.File("no/such/folder/pc.bin");
    EXPECT_FALSE(run.Read(10));
    ASSERT_EQ(run.w.prompts.messages.size(), 1u);
    EXPECT_TRUE(run.w.prompts.messages[0].starts_with("Cannot write "))
        << run.w.prompts.messages[0];
    EXPECT_TRUE(run.bar.Red());
    for (const std::string& line : run.w.log.lines)
        EXPECT_FALSE(line.starts_with("End Read FAT")) << line;
}

TEST(ReadFatFile, AStaleByteIsNotASizeByte) {
    ReadRun run;
    run.module.PutFile("F.TXT", Data(25));
    // These bytes wait in the port before the command goes out. Taken as part of the size they
    // would give 06 06 00 00, about 101 million bytes. They have to be dropped before the command
    // is written: the fake port queues its reply during the write, so a later discard would lose
    // the size too.
    run.w.port.Feed({0x06, 0x06});
    ASSERT_TRUE(run.Read(10));
    EXPECT_EQ(TempDir::Read(run.pc), Data(25));
}

// A file larger than what the stage holds in memory goes to the disk as it comes.
TEST(ReadFatFile, ALargeFileIsStreamedIntact) {
    ReadRun run;
    // 3145745 bytes, which leaves a short last block of 45 after the blocks of 50.
    const ByteString big = Data((3u << 20) + 17);
    run.module.PutFile("F.TXT", big);
    ASSERT_TRUE(run.Read(50));
    EXPECT_EQ(TempDir::Read(run.pc), big);
    EXPECT_EQ(run.dir.Files(), std::vector<std::string>{"pc.bin"});
}

TEST(ReadFatFile, ALostDeviceEndsTheTransfer) {
    ReadRun run;
    run.module.PutFile("F.TXT", Data(100));
    int pumps = 0;
    // The loss strikes from inside the event pump, in the middle of the ten blocks. Vanish also
    // empties the input, so nothing already queued can finish the transfer.
    run.w.pump.onPump = [&] {
        if (++pumps == 3)
            run.w.port.Vanish();
    };
    const Status done = run.Read(10, false);
    EXPECT_EQ(done.Message(), "Read FAT aborted, the device was lost");
    EXPECT_TRUE(run.bar.Red());
    EXPECT_FALSE(std::filesystem::exists(run.pc));
}

} // namespace
} // namespace q7

namespace q7 {
namespace {

// A long run without an acknowledgement (no handshaking on a slow line) still lets the
// window serve its events, so closing it ends the transfer.
TEST(ReadFatFile, ALongRunWithoutAcknowledgementsCanBeStopped) {
    q7test::FakeWorld w;
    (void)w.port.Open("p");
    w.engine.Link().baud = 9600;
    TempDir dir;
    RecordingProgress bar;
    w.port.respond = [&](const ByteString& written) {
        if (written[0] == '@')
            return B({0, 1, 0x86, 0xA0}); // 100000 bytes
        // Anything but the command counts as the acknowledgement and releases the whole file. The
        // delays must rise, because the port hands out its queue from the front.
        for (std::uint32_t i = 0; i < 100000; ++i)
            w.port.Feed({static_cast<Byte>(i)}, i + 1); // one a millisecond
        return ByteString{};
    };
    w.pump.onPump = [&] {
        if (w.clock.now > 1000)
            w.engine.StopWaits();
    };
    const Status done =
        ReadFatFile(w.engine, dir.File("pc.bin"), 0, "F", bar, true, false, true, w.log.Sink());
    EXPECT_EQ(done.Message(), "Read FAT aborted, stopped");
    // The full run would take 100 s of virtual time. Stopping is asked for after 1 s and must take
    // effect within another second.
    EXPECT_LT(w.clock.now, 2000u);
    EXPECT_TRUE(bar.Red());
    EXPECT_TRUE(dir.Files().empty());
}

} // namespace
} // namespace q7
