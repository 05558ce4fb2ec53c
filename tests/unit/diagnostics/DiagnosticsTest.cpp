// The diagnostics and the echo test against the emulator's module.
#include "diagnostics/Diagnostics.h"
#include "DiagnosticsWorld.h"
#include "diagnostics/PacketEcho.h"
#include "protocol/ModuleConstants.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

using q7test::DiagnosticsWorld;

// Each expected line is the decoded form of one register. 0x0102 has two different bytes, so their
// order shows: 1 * 256 + 2 = 258, where swapped bytes would give 513. Width and height differ for
// the same reason.
TEST(Diagnostics, AnswersOfTheModule) {
    DiagnosticsWorld d;
    q7emu::ModuleRegisters r;
    r.stackUse = 21;
    r.extendedRc = 0x0102;
    r.touchWidth = 240;
    r.touchHeight = 320;
    d.m.module.SetRegisters(r);
    CheckStack(d.m.w.engine, d.Sink());
    GetExtendedRc(d.m.w.engine, d.Sink());
    TouchCalibration(d.m.w.engine, d.Sink());
    EXPECT_TRUE(d.Logged("Highest stack used= 21"));
    EXPECT_TRUE(d.Logged("RC = 258"));
    EXPECT_TRUE(d.Logged("240 x 320"));
}

// A function pointer per row lets one loop drive four diagnostics. Silence, a reply of the wrong
// length and a Nak (0x15) must each end in their own text, because a user can only tell these
// cases apart by the log.
TEST(Diagnostics, OddRepliesAreToldApart) {
    struct Case {
        const char* label;
        ByteString reply;
        void (*run)(Engine&, const LogSink&);
        const char* line;
    };
    const Case cases[] = {
        {"stackSilent", {}, &CheckStack, "<No response>"},
        {"rcSilent", {}, &GetExtendedRc, "<No response>"},
        {"rcThreeBytes", {1, 2, 3}, &GetExtendedRc, "<Incorrect response>"},
        {"touchSilent", {}, &TouchCalibration, "<No response>"},
        {"touchShort", {0x00, 0xF0}, &TouchCalibration, "Unexpected response <00 F0>"},
        {"csdShort", {0x40, 0x0E}, &ReadCsd, "<Incorrect response>"},
        {"csdRefused", {0x15}, &ReadCsd, "<Nak> returned from read CSD"},
    };
    // Every case gets a new world, so the last log line can only come from its own command. The
    // hook replaces the module's whole reply, whatever the model answered.
    for (const Case& c : cases) {
        DiagnosticsWorld d;
        d.m.tamper = [&c](const ByteString&, ByteString& reply) { reply = c.reply; };
        c.run(d.m.w.engine, d.Sink());
        EXPECT_EQ(d.lines.back(), c.line) << c.label;
    }
}

// With the port closed each command logs its title with "<No Display>" and returns before it
// writes. EraseFlash is given the accepted confirmation byte, so it is the closed port that stops
// it. The list is compared whole, which also pins one line per command and their order.
TEST(Diagnostics, NoModuleAsksNothing) {
    DiagnosticsWorld d;
    d.NoPort();
    Engine& e = d.m.w.engine;
    ReadCsd(e, d.Sink());
    CheckStack(e, d.Sink());
    GetExtendedRc(e, d.Sink());
    TouchCalibration(e, d.Sink());
    ReadFlashPage(e, 0, {}, d.Sink());
    EraseFlash(e, kFlashEraseConfirmDefault, d.Sink());
    EXPECT_EQ(d.lines, (std::vector<std::string>{
                           "Read CSD <No Display>", "Check Stack <No Display>",
                           "Get extended RC <No Display>", "Touch Calibration <No Display>",
                           "Misc test <No Display>", "Erase Flash <No Display>"}));
    EXPECT_TRUE(d.m.w.port.writes.empty());
}

// The figures belong to the emulator's default card: 1,073,741,824 is 2^30 bytes. The capacity has
// to be the last line, while the other two may stand anywhere before it.
TEST(Diagnostics, CsdOfTheEmulatedCard) {
    DiagnosticsWorld d;
    ReadCsd(d.m.w.engine, d.Sink());
    EXPECT_EQ(d.lines.back(), "Device Capacity 1,073,741,824");
    EXPECT_TRUE(d.Logged("TAAC 1.0ms"));
    EXPECT_TRUE(d.Logged("TRAN_SPEED 25.0mbits/sec"));
}

TEST(Diagnostics, FlashPageIsSavedAsItCame) {
    DiagnosticsWorld d;
    q7emu::ModuleRegisters r;
    // The pattern is written at the start of page 3, so a read that ignored the page number would
    // fetch other bytes. The cast keeps the low eight bits: i = 10 gives 30, and i = 86 gives 258,
    // stored as 2.
    for (std::size_t i = 0; i < kFlashPageBytes; ++i)
        r.flash[kFlashPageBytes * 3 + i] = static_cast<Byte>(i * 3);
    d.m.module.SetRegisters(r);
    q7test::TempDir dir;
    // The queued answer stands in for the user's choice in the save dialog. The file must then
    // hold the raw page, and the last log line the same bytes as hex text.
    d.m.w.prompts.fileAnswers = {dir.File("page3.bin")};
    ReadFlashPage(d.m.w.engine, 3, {}, d.Sink());
    const ByteString page = q7test::TempDir::Read(dir.File("page3.bin"));
    ASSERT_EQ(page.size(), kFlashPageBytes);
    EXPECT_EQ(page[10], 30);
    EXPECT_EQ(d.lines.back(), HexOfBytes(page));
    EXPECT_EQ(d.m.w.prompts.fileTitles, (std::vector<std::string>{"Save Flash to file?"}));
}

// Both failures come from the reply alone. A page cut to 300 bytes is reported with the count that
// did arrive, and no file dialog opens, so a partial page is never offered for saving. A lone 0x15
// is named as a Nak and not as a short page.
TEST(Diagnostics, FlashPageThatStopsShortOrIsRefused) {
    {
        DiagnosticsWorld d;
        d.m.tamper = [](const ByteString&, ByteString& reply) { reply.resize(300); };
        ReadFlashPage(d.m.w.engine, 0, {}, d.Sink());
        EXPECT_EQ(d.lines.back(), "Error, Missing response from read Flash after 300 bytes");
        EXPECT_TRUE(d.m.w.prompts.fileTitles.empty());
    }
    {
        DiagnosticsWorld d;
        d.m.tamper = [](const ByteString&, ByteString& reply) { reply = {0x15}; };
        ReadFlashPage(d.m.w.engine, 0, {}, d.Sink());
        EXPECT_EQ(d.lines.back(), "<Nak> returned from read Flash");
    }
}

TEST(Diagnostics, EraseNeedsTheConfirmationByte) {
    DiagnosticsWorld d;
    q7emu::ModuleRegisters r;
    // The cell starts at 0x00 because an erased cell reads 0xFF, so an erase is visible in it.
    r.flash[5] = 0x00;
    d.m.module.SetRegisters(r);
    // Flipping the lowest bit gives a byte that is certain to differ from the right one. The
    // module answers it with a Nak and the cell keeps its 0x00; only the second call, with the
    // right byte, clears it.
    EraseFlash(d.m.w.engine, static_cast<std::uint8_t>(kFlashEraseConfirmDefault ^ 1), d.Sink());
    EXPECT_NE(d.lines.back().find("<Nak>"), std::string::npos);
    EXPECT_EQ(d.m.module.Registers().flash[5], 0x00);
    EraseFlash(d.m.w.engine, kFlashEraseConfirmDefault, d.Sink());
    EXPECT_NE(d.lines.back().find("<Ack>"), std::string::npos);
    EXPECT_EQ(d.m.module.Registers().flash[5], 0xFF);
}

// Runs the echo test until `packets` have gone, then presses Stop.
PacketEcho::Counts Echo(DiagnosticsWorld& d, int size, int packets) {
    PacketEcho echo;
    // The pump hook runs while the echo test waits, which is the one chance to press Stop from the
    // same thread. It looks at the packets already sent, so the run ends by itself at the wanted
    // count.
    d.m.w.pump.onPump = [&] {
        if (echo.Totals().sent >= packets)
            echo.Stop();
    };
    std::string label;
    // The length comes from a callback and not as a plain number; a 0 from it asks for random
    // lengths. The last label text must agree with the final totals, so the display cannot lag
    // behind the counts.
    echo.Run(
        d.m.w.engine, d.random, [size] { return size; },
        [&label](const std::string& text) { label = text; }, d.Sink());
    EXPECT_EQ(label, EchoCountsText(echo.Totals()));
    return echo.Totals();
}

TEST(EchoTest, RandomLengthsComeBackWhole) {
    DiagnosticsWorld d({}, q7emu::Modes{.echoOnZ = true});
    const auto counts = Echo(d, 0, 40);
    EXPECT_EQ(counts.sent, 40);
    EXPECT_EQ(counts.errors, 0);
    // One 'Z' switches the module to echoing, then 40 packets follow, hence 41 writes. The check
    // is an ASSERT because the next line indexes the list.
    ASSERT_EQ(d.m.w.port.writes.size(), 41u);
    EXPECT_EQ(d.m.w.port.writes[0], ByteString{'Z'});
    // The start value 100 lies above the longest allowed packet of 99, so the first packet
    // replaces it. The loop starts at 1 to skip the 'Z'. No packet may contain a zero byte.
    std::size_t shortest = 100, longest = 0;
    for (std::size_t i = 1; i < d.m.w.port.writes.size(); ++i) {
        const ByteString& packet = d.m.w.port.writes[i];
        shortest = std::min(shortest, packet.size());
        longest = std::max(longest, packet.size());
        EXPECT_EQ(std::count(packet.begin(), packet.end(), Byte{0}), 0);
    }
    EXPECT_GE(shortest, 1u);
    EXPECT_LE(longest, 99u);
    // Unequal extremes prove that the lengths really vary; a constant length would pass the two
    // range checks above.
    EXPECT_NE(shortest, longest);
    EXPECT_EQ(d.lines, (std::vector<std::string>{"Echo test stopped, Sent =40 Errs=0"}));
}

TEST(EchoTest, CorruptedAndDroppedBytesAreErrors) {
    q7emu::Faults faults;
    faults.echo.corruptEvery = 3;
    faults.echo.dropEvery = 5;
    DiagnosticsWorld d(faults, q7emu::Modes{.echoOnZ = true});
    const auto counts = Echo(d, 30, 15);
    // Every third packet is corrupted (3, 6, 9, 12, 15) and every fifth loses a byte (5, 10, 15).
    // Packet 15 suffers both but counts once: 5 + 3 - 1 = 7.
    EXPECT_EQ(counts.errors, 7); // packets 3, 5, 6, 9, 10, 12, 15
    EXPECT_TRUE(d.Logged("Error in packet 3"));
    EXPECT_TRUE(d.Logged("Errors 0"));
}

// A module that echoes two bytes too many after every fourth packet: the surplus is
// discarded and counted, never taken for the start of the next packet's echo.
TEST(EchoTest, SurplusEchoBytesAreDiscardedAndCounted) {
    DiagnosticsWorld d({}, q7emu::Modes{.echoOnZ = true});
    int packets = 0;
    d.m.tamper = [&packets](const ByteString& written, ByteString& reply) {
        // The order of the two conditions matters: the 'Z' ends the test early, so only packets
        // raise the counter. Packets 4, 8 and 12 get two extra bytes each, which makes the surplus
        // of 6.
        if (written != ByteString{'Z'} && ++packets % 4 == 0)
            reply.insert(reply.end(), {0x01, 0x02});
    };
    const auto counts = Echo(d, 20, 12);
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(counts.surplus, 6);
    EXPECT_EQ(d.lines, (std::vector<std::string>{
                           "Echo test stopped, Sent =12 Errs=0, 6 surplus bytes discarded"}));
}

// Without any reply the run must still move on to the next packet, or the wanted three would never
// be sent. The received side of the log line is then empty.
TEST(EchoTest, SilenceIsAnErrorForEveryPacket) {
    q7emu::Faults faults;
    faults.silent = true;
    DiagnosticsWorld d(faults);
    const auto counts = Echo(d, 10, 3);
    EXPECT_EQ(counts.errors, 3);
    EXPECT_TRUE(d.Logged("Received_<="));
}

// The packet under way when the run is cut off counts as sent but not as an error, so both endings
// show Sent =1 Errs=0. The empty label callback is allowed. Without a port not even the 'Z' goes
// out.
TEST(EchoTest, EndsWithOneLineWhenStoppedOrLostOrWithoutAPort) {
    {
        DiagnosticsWorld d({}, q7emu::Modes{.echoOnZ = true});
        PacketEcho echo;
        d.m.w.pump.onPump = [&] { d.m.w.engine.StopWaits(true); }; // the window closes
        echo.Run(
            d.m.w.engine, d.random, [] { return 5; }, {}, d.Sink());
        EXPECT_EQ(d.lines, (std::vector<std::string>{"Echo test stopped, Sent =1 Errs=0"}));
    }
    {
        DiagnosticsWorld d({}, q7emu::Modes{.echoOnZ = true});
        PacketEcho echo;
        // Losing the device has its own wording, so that it is not mistaken for a Stop.
        d.m.w.pump.onPump = [&] { d.m.w.port.Vanish(); };
        echo.Run(
            d.m.w.engine, d.random, [] { return 5; }, {}, d.Sink());
        EXPECT_EQ(d.lines.back(), "Echo test ended: the device was lost, Sent =1 Errs=0");
    }
    {
        DiagnosticsWorld d;
        d.NoPort();
        PacketEcho echo;
        echo.Run(
            d.m.w.engine, d.random, [] { return 5; }, {}, d.Sink());
        EXPECT_EQ(d.lines, (std::vector<std::string>{"Echo <No Display>"}));
        EXPECT_TRUE(d.m.w.port.writes.empty());
    }
}

} // namespace
} // namespace q7
