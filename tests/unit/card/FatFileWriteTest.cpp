#include "card/FatFileWrite.h"
#include "card/FatCommands.h"
#include "q7test/ByteLists.h"
#include "q7test/ModuleOnPort.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace q7 {
namespace {

using q7test::B;
using q7test::Cat;
using q7test::ModuleOnPort;
using q7test::RecordingProgress;

ByteString Data(std::size_t n) {
    return q7test::Pattern(n, 7, 1);
}

std::vector<std::size_t> Sizes(const std::vector<ByteString>& writes) {
    std::vector<std::size_t> sizes;
    for (const ByteString& w : writes)
        sizes.push_back(w.size());
    return sizes;
}

struct WriteRun : ModuleOnPort {
    q7test::TempDir dir;
    RecordingProgress bar;
    Status Write(std::size_t size, Byte handshake, bool reset = true, bool logAll = false) {
        const std::string pc = dir.WriteFile("pc.bin", Data(size));
        return WriteFatFile(w.engine, pc, handshake, "F.TXT", bar, reset, logAll, w.log.Sink());
    }
};

// The block layout of the Parts' files against the emulator's module: what goes out,
// where the PC waits, and the bar.
TEST(WriteFatFile, SendsBlocksAndCountsThemOnTheBar) {
    struct Case {
        const char* label;
        std::size_t size;
        Byte handshake;
        std::vector<std::size_t> writes; // the command's bytes first
        std::int64_t blocks;
        const char* startTail; // the start line after "Start Write FAT, "
    };
    const std::size_t cmd = 2 + 1 + 6 + 4; // "@t", handshake, "F.TXT" 0x00, size
    const Case cases[] = {
        {"25 in tens", 25, 0x0A, {cmd, 10, 10, 5}, 3, "25 Bytes, Handshaking=10 ["},
        {"append, single ack",
         25,
         0xCA,
         {cmd, 10, 10, 5},
         3,
         "25 Bytes, Handshaking=74, with Append ["},
        {"20 in tens", 20, 0x0A, {cmd, 10, 10}, 2, "20 Bytes, Handshaking=10 ["},
        {"no handshaking", 25, 0x00, {cmd, 25}, 1, "25 Bytes, Handshaking=0 ["},
        {"empty", 0, 0x0A, {cmd}, 0, "0 Bytes, Handshaking=10 ["},
        {"block 1", 3, 0x01, {cmd, 1, 1, 1}, 3, "3 Bytes, Handshaking=1 ["},
    };
    for (const Case& c : cases) {
        WriteRun run;
        ASSERT_TRUE(run.Write(c.size, c.handshake)) << c.label;
        EXPECT_EQ(Sizes(run.w.port.writes), c.writes) << c.label;
        EXPECT_EQ(run.w.port.writes[0], Cat(Cat(B({'@', 't', c.handshake}), B("F.TXT")),
                                            B({0, 0, 0, 0, static_cast<int>(c.size)})))
            << c.label;
        EXPECT_EQ(run.bar.maximum, c.blocks) << c.label;
        EXPECT_EQ(run.bar.position, c.blocks) << c.label;
        EXPECT_FALSE(run.bar.Red()) << c.label;
        EXPECT_EQ(run.module.Files().at("F.TXT"), Data(c.size)) << c.label;
        ASSERT_EQ(run.w.log.lines.size(), 2u) << c.label;
        EXPECT_EQ(run.w.log.lines[0].rfind(std::string("Start Write FAT, ") + c.startTail, 0), 0u)
            << run.w.log.lines[0];
        EXPECT_TRUE(run.w.log.lines[0].ends_with("] <06>")) << c.label;
        EXPECT_EQ(run.w.log.lines[1].rfind("End Write FAT, ", 0), 0u) << c.label;
        EXPECT_TRUE(run.w.log.lines[1].ends_with(" Baud <Ack>")) << run.w.log.lines[1];
        EXPECT_EQ(run.w.port.mode, ReadMode::Normal) << c.label;
    }
}

TEST(WriteFatFile, CountsOnFromTheBarWithoutReset) {
    WriteRun run;
    run.bar.position = 4;
    ASSERT_TRUE(run.Write(25, 0x0A, false));
    EXPECT_EQ(run.bar.maximum, -1); // left alone
    EXPECT_EQ(run.bar.position, 7);
}

TEST(WriteFatFile, LogAllShowsEveryBlockWithItsAcknowledgement) {
    WriteRun run;
    ASSERT_TRUE(run.Write(25, 0x0A, true, true));
    const auto& l = run.w.log.lines;
    const ByteString d = Data(25);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1], "[" + HexOfBytes(ByteString(d.begin(), d.begin() + 10)) + "] <06>");
    EXPECT_EQ(l[3], "[" + HexOfBytes(ByteString(d.begin() + 20, d.end())) + "]");
}

// What the module may do wrong, and the line each gives: every one fails with a red bar.
// The module acknowledges every block (the double acknowledgement off, 0x40), so each of
// the PC's writes has its own answer to spoil.
TEST(WriteFatFile, EveryFaultFailsRedWithItsLine) {
    struct Case {
        const char* label;
        // Replaces the model's reply to the PC's write number `at` (0: the command).
        std::size_t at;
        ByteString reply;
        const char* line;
        std::size_t writes; // the PC's writes in all
    };
    const Case cases[] = {
        {"silent start", 0, {}, "Timeout on first ACK", 1},
        {"refused start", 0, {0x15}, "Abort response from start of transfer = 21", 1},
        {"no block ack", 1, {}, "Transfer aborted, too many waits, i =1", 2},
        {"second block unanswered", 2, {}, "Transfer aborted, too many waits, i =11", 3},
        {"block refused", 1, {0x15}, "Transfer aborted, <Nak> after the block, i =1", 2},
        // p has moved on by a whole block past the last one.
        {"no final", 3, {}, "Ack wait aborted, too many waits, i =31", 4},
    };
    for (const Case& c : cases) {
        WriteRun run;
        std::size_t writes = 0;
        run.tamper = [&](const ByteString&, ByteString& reply) {
            if (writes++ == c.at)
                reply = c.reply;
        };
        const Status done = run.Write(25, 0x4A);
        EXPECT_FALSE(done) << c.label;
        EXPECT_EQ(done.Message(), c.line) << c.label;
        EXPECT_EQ(run.w.log.lines.back(), c.line) << c.label;
        EXPECT_TRUE(run.bar.Red()) << c.label;
        EXPECT_EQ(run.w.port.writes.size(), c.writes) << c.label;
        EXPECT_EQ(run.w.port.mode, ReadMode::Normal) << c.label;
    }
}

// Only 0x06 at the end means the module has the file: the end line reports what came.
TEST(WriteFatFile, AFinalRefusalFails) {
    WriteRun run;
    std::size_t writes = 0;
    run.tamper = [&](const ByteString&, ByteString& reply) {
        if (writes++ == 3)
            reply = {0x15};
    };
    EXPECT_FALSE(run.Write(25, 0x0A));
    EXPECT_TRUE(run.w.log.lines.back().ends_with(" Baud <Nak>")) << run.w.log.lines.back();
    EXPECT_TRUE(run.bar.Red());
}

// At 4800 baud a 50-byte block needs 105 ms to leave, longer than the 100 attempts of
// about 1 ms: the wait counts only once the block is out.
TEST(WriteFatFile, WaitsCountFromWhenTheBlockHasLeft) {
    WriteRun run;
    run.w.engine.Link().baud = 4800;
    run.w.port.replyDelayMs = static_cast<std::uint32_t>(LineTimeMs(50, 4800)) + 2;
    EXPECT_TRUE(run.Write(120, 50));
    EXPECT_EQ(run.module.Files().at("F.TXT"), Data(120));
}

TEST(WriteFatFile, AStaleByteIsNotTheFirstAcknowledgement) {
    WriteRun run;
    run.w.port.Feed({0x06});
    run.tamper = [](const ByteString&, ByteString& reply) { reply.clear(); };
    EXPECT_FALSE(run.Write(5, 0x0A));
    EXPECT_EQ(run.w.log.lines.back(), "Timeout on first ACK");
}

TEST(WriteFatFile, ALostDeviceEndsTheTransfer) {
    WriteRun run;
    int pumps = 0;
    run.w.pump.onPump = [&] {
        if (++pumps == 3)
            run.w.port.Vanish();
    };
    const Status done = run.Write(100, 0x0A);
    EXPECT_FALSE(done);
    EXPECT_TRUE(done.Message().starts_with("Write FAT aborted, the device was lost, i ="))
        << done.Message();
    EXPECT_TRUE(run.bar.Red());
    EXPECT_TRUE(run.w.engine.LinkLost());
}

TEST(WriteFatFile, AStopEndsTheTransfer) {
    WriteRun run;
    int pumps = 0;
    run.w.pump.onPump = [&] {
        if (++pumps == 3)
            run.w.engine.StopWaits();
    };
    const Status done = run.Write(100, 0x0A);
    EXPECT_TRUE(done.Message().starts_with("Write FAT aborted, stopped, i =")) << done.Message();
}

TEST(WriteFatFile, FilesThatCannotGoAreRefusedBeforeSending) {
    {
        WriteRun run;
        const Status done = WriteFatFile(run.w.engine, run.dir.File("missing"), 0x0A, "F", run.bar,
                                         true, false, run.w.log.Sink());
        EXPECT_FALSE(done);
        ASSERT_EQ(run.w.prompts.messages.size(), 1u);
        EXPECT_TRUE(run.w.prompts.messages[0].starts_with("Cannot open "));
        EXPECT_TRUE(run.w.port.writes.empty());
        EXPECT_TRUE(run.bar.Red());
    }
    {
        // The size field holds 32 bits: one byte more would arrive as size 0.
        WriteRun run;
        const std::string big = run.dir.File("big.bin");
        std::ofstream(big, std::ios::binary).put('x');
        std::error_code ec;
        std::filesystem::resize_file(big, 0x100000000ull, ec);
        if (ec)
            GTEST_SKIP() << "no sparse file here: " << ec.message();
        const Status done =
            WriteFatFile(run.w.engine, big, 0x0A, "F", run.bar, true, false, run.w.log.Sink());
        EXPECT_FALSE(done);
        ASSERT_EQ(run.w.prompts.messages.size(), 1u);
        EXPECT_NE(run.w.prompts.messages[0].find("4294967295"), std::string::npos);
        EXPECT_TRUE(run.w.port.writes.empty());
        EXPECT_TRUE(run.bar.Red());
    }
}

TEST(WriteFatFile, NoPortSendsNothing) {
    q7test::FakeWorld w;
    q7test::TempDir dir;
    RecordingProgress bar;
    const std::string pc = dir.WriteFile("pc.bin", Data(5));
    const Status done = WriteFatFile(w.engine, pc, 0x0A, "F", bar, true, false, w.log.Sink());
    EXPECT_FALSE(done);
    EXPECT_EQ(w.log.lines.back(), "Write file FAT <No Display>");
    EXPECT_TRUE(bar.Red());
}

} // namespace
} // namespace q7

namespace q7 {
namespace {

// With no handshaking the file goes out in pieces, and a stop between them ends it.
TEST(WriteFatFile, AStopEndsAWholeFileBlock) {
    WriteRun run;
    int pumps = 0;
    run.w.pump.onPump = [&] {
        if (++pumps == 2)
            run.w.engine.StopWaits();
    };
    const Status done = run.Write(10000, 0x00);
    EXPECT_EQ(done.Message(), "Write FAT aborted, stopped, i =1");
    ASSERT_EQ(run.w.port.writes.size(), 2u);
    EXPECT_EQ(run.w.port.writes[1].size(), 4096u);
    EXPECT_TRUE(run.bar.Red());
}

} // namespace
} // namespace q7
