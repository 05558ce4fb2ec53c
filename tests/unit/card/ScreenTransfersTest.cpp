/*
 * Checks the paths that bring card pixels to the tool's own screen: reading sectors straight into
 * the panel, the simulation that follows a sent card command, and the copy of the module's display
 * by way of the card. SimWorld joins an engine, an emulated module and a simulator that paints on
 * a panel. A command goes out through the engine, the simulator then reads the sectors it needs
 * through the same port, and the test compares the panel with the words it put on the card. The
 * "R" commands among the port's writes show how many sectors were asked for, which matters as much
 * as the pixels.
 */
#include "card/ScreenTransfers.h"
#include "card/CardSimulation.h"
#include "card/SectorReader.h"
#include "connection/EngineSimHost.h"
#include "link/Color.h"
#include "sim/CommandSimulator.h"
#include "sim/Raster.h"

#include "CardWorld.h"
#include "ModuleScreen.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

using q7test::CardWorld;

// Word k of a test sector: a colour that survives the round trip through 24 bits.
Rgb565 WordColour(std::size_t k) {
    // 0x0841 is one step of red, two of green and one of blue. With a factor of 1 to 30 no channel
    // runs into its neighbour: k = 9 gives 10 x 0x0841 = 0x528A. The result is never 0, so
    // Painted() can count it. The colours repeat after 30 words.
    return static_cast<Rgb565>(0x0841 * ((k % 30) + 1));
}
// One sector is 256 words, high byte first. A different firstWord shifts the colours, which tells
// one sector or video frame from the next.
ByteString WordSector(std::size_t firstWord) {
    ByteString s(512);
    for (std::size_t k = 0; k < 256; ++k) {
        const Rgb565 v = WordColour(firstWord + k);
        s[2 * k] = static_cast<Byte>(v >> 8);
        s[2 * k + 1] = static_cast<Byte>(v & 0xFF);
    }
    return s;
}

// The tool's side of the card-backed simulation, wired as in the window.
struct SimWorld : CardWorld {
    // The order of these members matters: the simulator takes references to the panel, the ROM
    // image and the host, and the host takes the tone, so each must be declared before its user.
    SimPanel panel;
    RomImage rom;
    RecordingTone tone;
    EngineSimHost host{w.engine, tone};
    CommandSimulator simulator{DisplayState{panel, rom, w.engine.Link(), w.engine.Settings()},
                               host};
    // Collects the reports of the simulation and of direct calls through Messages() alike.
    std::vector<std::string> messages;

    SimWorld() {
        panel.SetSize(128, 128);
        // The reader and the simulation are set before the engine learns of the simulator, so the
        // first command already finds both.
        host.sectorReader = MakeCardSectorReader(w.engine);
        simulator.cardSimulation = MakeCardSimulation(
            panel, w.engine.Link(), [this](std::string_view m) { messages.emplace_back(m); });
        w.engine.AttachSimulator(&simulator);
    }
    // The engine belongs to the base class and outlives the simulator, so it must let go of the
    // pointer before the members are destroyed.
    ~SimWorld() { w.engine.AttachSimulator(nullptr); }
    // The callback holds this, so it may be used only while the SimWorld exists.
    Report Messages() {
        return [this](std::string_view m) { messages.emplace_back(m); };
    }
    // Counts the pixels that differ from the default colour. One painted in exactly that colour
    // would not count, so the tests paint with other values.
    int Painted() const {
        int n = 0;
        for (const PcColor& p : panel.Pixels())
            n += p == PcColor{} ? 0 : 1;
        return n;
    }
};

TEST(ReadSectorsToScreen, PaintsTheBlockRowByRowAndIgnoresTheRestOfTheSector) {
    SimWorld s;
    s.PutSector(7, WordSector(0));
    // Position 20,5, sector 7, size 10 x 3. Word k lands at x = 20 + k % 10 and y = 5 + k / 10, so
    // word 29 is at 29,7. The other 226 words of the sector must stay off the panel.
    EXPECT_TRUE(ReadSectorsToScreen(s.w.engine, s.panel, 20, 5, 7, 10, 3, s.Messages()));
    EXPECT_EQ(s.Painted(), 30);
    EXPECT_EQ(s.panel.At(20, 5), Rgb565ToColor(WordColour(0)));
    EXPECT_EQ(s.panel.At(29, 5), Rgb565ToColor(WordColour(9)));
    EXPECT_EQ(s.panel.At(20, 6), Rgb565ToColor(WordColour(10)));
    EXPECT_EQ(s.panel.At(29, 7), Rgb565ToColor(WordColour(29)));
    EXPECT_EQ(s.Writes('R').size(), 1u);
    EXPECT_TRUE(s.messages.empty());
}

// A short or refused sector paints the whole words that came and is told once.
TEST(ReadSectorsToScreen, StopsAtARefusedOrShortSector) {
    struct Case {
        const char* label;
        ByteString secondReply;
        int painted;
        std::string message;
    };
    // The block of 16 x 48 takes three sectors, and the first always paints its 256 pixels. The
    // short reply of 101 bytes adds 50 whole words; the odd last byte is dropped. ShortSectorText
    // gets the sector number and the bytes that came.
    const Case cases[] = {
        {"refused", {0x15}, 256, std::string(kScreenSectorNak)},
        {"fourByteRefusal", {0x15, 0, 0, 0}, 256, std::string(kScreenSectorNak)},
        {"short", ByteString(101, 0x84), 256 + 50, ShortSectorText(1, 101)},
        {"silent", {}, 256, ShortSectorText(1, 0)},
    };
    for (const Case& c : cases) {
        SimWorld s;
        s.PutSector(0, WordSector(0));
        // Byte 1 is the subcommand and byte 4 the lowest byte of the sector number, so only the
        // read of sector 1 is changed.
        s.tamper = [&c](const ByteString& command, ByteString& reply) {
            if (command[1] == 'R' && command[4] == 1)
                reply = c.secondReply;
        };
        EXPECT_FALSE(ReadSectorsToScreen(s.w.engine, s.panel, 0, 0, 0, 16, 48, s.Messages()))
            << c.label;
        EXPECT_EQ(s.Painted(), c.painted) << c.label;
        EXPECT_EQ(s.messages, std::vector<std::string>{c.message}) << c.label;
        // The third sector is not asked for once the second has failed.
        EXPECT_EQ(s.Writes('R').size(), 2u) << c.label;
    }
}

// A closed port fails the call without a message, unlike a bad sector.
TEST(ReadSectorsToScreen, WithoutAPortNothingIsDrawn) {
    SimWorld s;
    s.w.port.Close();
    EXPECT_FALSE(ReadSectorsToScreen(s.w.engine, s.panel, 0, 0, 0, 16, 16, s.Messages()));
    EXPECT_EQ(s.Painted(), 0);
    EXPECT_TRUE(s.messages.empty());
}

// The long class 0 layout: position and size in one byte each, so values above 255 would be cut,
// then the sector number with its high byte first.
CommandBytes CopyMcToScreen(int x, int y, int w, int h, std::uint32_t sector) {
    return {'@',
            'I',
            static_cast<Byte>(x),
            static_cast<Byte>(y),
            static_cast<Byte>(w),
            static_cast<Byte>(h),
            0x10,
            static_cast<Byte>(sector >> 16),
            static_cast<Byte>(sector >> 8),
            static_cast<Byte>(sector)};
}

TEST(CardSimulation, CopyMcToScreenIsGatedByBothSwitches) {
    struct Case {
        const char* label;
        bool main;
        bool copy;
        int painted;
    };
    const Case cases[] = {
        {"both", true, true, 256}, {"mainOff", false, true, 0}, {"copyOff", true, false, 0}};
    // A switch that is off must stop the sector read too, not just the painting. The command
    // itself still goes out and is logged in each case.
    for (const Case& c : cases) {
        SimWorld s;
        s.w.engine.Settings().simulate = c.main;
        s.w.engine.Settings().simCopyMcToScreen = c.copy;
        s.PutSector(3, WordSector(0));
        const CommandBytes command = CopyMcToScreen(10, 20, 16, 16, 3);
        s.w.engine.sendcmd(command, SendOptions{}, s.w.log.Sink());
        EXPECT_EQ(s.Painted(), c.painted) << c.label;
        if (c.painted) {
            EXPECT_EQ(s.panel.At(10, 20), Rgb565ToColor(WordColour(0))) << c.label;
            // 25,35 is the block's last corner, 15 further each way than 10,20, and so holds word
            // 255.
            EXPECT_EQ(s.panel.At(25, 35), Rgb565ToColor(WordColour(255))) << c.label;
        }
        EXPECT_EQ(s.Writes('R').size(), c.painted ? 1u : 0u) << c.label;
        // The sector reads are neither logged nor recorded.
        ASSERT_EQ(s.w.log.lines.size(), 1u) << c.label;
        EXPECT_EQ(s.w.log.lines[0].rfind("Copy Memory card to screen", 0), 0u) << c.label;
        // The recorded script must equal the one command; a recorded sector read would be played
        // back as a command of its own.
        EXPECT_EQ(s.w.script.recorded, command) << c.label;
    }
}

// The short layout of the new image format has no size: nothing is read or drawn.
TEST(CardSimulation, TheShortLayoutDrawsNothing) {
    SimWorld s;
    s.w.engine.sendcmd({'@', 'I', 0, 40, 0, 0, 0}, SendOptions{}, s.w.log.Sink());
    EXPECT_EQ(s.Painted(), 0);
    EXPECT_TRUE(s.Writes('R').empty());
}

TEST(CardSimulation, VideoPaintsEveryFrameOverTheSameBlock) {
    SimWorld s;
    s.w.engine.Settings().simVideo = true;
    // A frame of 16 x 16 fills one sector, so the four frames lie in sectors 4096 to 4099, and
    // each starts one colour later than the one before.
    for (std::uint32_t i = 0; i < 4; ++i)
        s.PutSector(4096 + i, WordSector(i));
    for (const Byte sub : {'V', 'M'}) {
        // Both subcommands share one SimWorld, so the writes are cleared to count the four reads
        // of this pass alone.
        s.w.port.writes.clear();
        s.w.engine.sendcmd({'@', sub, 0, 0, 16, 16, 0x10, 10, 0x00, 0x04, 0x00, 0x10, 0x00},
                           SendOptions{}, s.w.log.Sink());
        EXPECT_EQ(s.Writes('R').size(), 4u);
        EXPECT_EQ(s.Painted(), 256);
        // The last frame shows.
        EXPECT_EQ(s.panel.At(0, 0), Rgb565ToColor(WordColour(3)));
    }
}

// "@O" at byte address 1000 reads sectors 1 and 2; the object starts at offset 488.
TEST(CardSimulation, DisplayObjectDrawsOnlyWhatASentCommandWould) {
    // Red circle at 64,64 with radius 10.
    const ByteString circle = {'C', 64, 64, 10, 0xF8, 0x00};
    struct Case {
        const char* label;
        ByteString object;
        std::size_t reads;
        bool drawn;
    };
    // The first two sectors are read before it is known what the object is, so the objects that
    // draw nothing still cost two reads. The image needs 3206 bytes from offset 488, which end at
    // 3694, inside the eighth sector.
    const Case cases[] = {
        {"circle", circle, 2, true},
        {"anotherObject", {'@', 'O', 0, 0, 3, 0xE8}, 2, false},
        {"copyMcToScreen", CopyMcToScreen(0, 0, 16, 16, 1), 2, false},
        {"scriptDelay", {0x07, 0x00, 0x10}, 2, false},
        {"scriptGoto", {0x0B, 0, 0, 0, 0}, 2, false},
        // 2 + 1 + 1 + 1 + 1 + 1 + 40 x 40 x 2 bytes: the sectors after the second are read.
        {"imageAcrossSectors", {'I', 0, 0, 40, 40, 0x10}, 8, true},
    };
    for (const Case& c : cases) {
        SimWorld s;
        ByteString bytes(1536, 0x00);
        std::copy(c.object.begin(), c.object.end(), bytes.begin() + 1000);
        // The image's header ends at byte 1006. Its pixels are set to white so that Painted()
        // counts them.
        if (c.object[0] == 'I')
            std::fill(bytes.begin() + 1006, bytes.end(), 0xFF);
        for (std::uint32_t i = 0; i < 3; ++i)
            s.PutSector(i, ByteString(bytes.begin() + i * 512, bytes.begin() + (i + 1) * 512));
        for (std::uint32_t i = 3; i < 10; ++i)
            s.PutSector(i, ByteString(512, 0xFF));
        s.w.engine.sendcmd({'@', 'O', 0, 0, 0x03, 0xE8}, SendOptions{}, s.w.log.Sink());
        const auto reads = s.Writes('R');
        // An assertion and not an expectation, because reads[0] is used next.
        ASSERT_EQ(reads.size(), c.reads) << c.label;
        EXPECT_EQ(HexOfBytes(reads[0]), "40 52 00 00 01") << c.label;
        EXPECT_EQ(s.Painted() > 0, c.drawn) << c.label;
        EXPECT_EQ(s.w.log.lines.size(), 1u) << c.label;
    }
}

// A garbage length (an image of 65535 x 65535 on class 1) is never read to its end.
TEST(CardSimulation, DisplayObjectStopsAtTheCapAndAtABadSector) {
    {
        SimWorld s;
        s.w.engine.Link().deviceClass = 1;
        // The class 1 header has two bytes per field, and its size stands for more than eight
        // thousand million bytes. Reading ends after the first two sectors, and nothing is
        // painted.
        s.PutSector(0, {'I', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x10});
        s.w.engine.sendcmd({'@', 'O', 0, 0, 0, 0}, SendOptions{}, s.w.log.Sink());
        EXPECT_EQ(s.Writes('R').size(), 2u);
        EXPECT_EQ(s.Painted(), 0);
    }
    {
        SimWorld s;
        // From offset 0 the 3206 bytes would take seven sectors. The refusal of sector 2 comes on
        // the third read, and the part already fetched is not drawn.
        s.PutSector(0, {'I', 0, 0, 40, 40, 0x10});
        s.tamper = [](const ByteString& command, ByteString& reply) {
            if (command[1] == 'R' && command[4] == 2)
                reply = {0x15};
        };
        s.w.engine.sendcmd({'@', 'O', 0, 0, 0, 0}, SendOptions{}, s.w.log.Sink());
        EXPECT_EQ(s.Writes('R').size(), 3u);
        EXPECT_EQ(s.Painted(), 0);
        EXPECT_EQ(s.messages, std::vector<std::string>{std::string(kScreenSectorNak)});
    }
}

// The emulator draws on its own screen; the copy brings the same pixels to the tool.
TEST(CopyDisplayToScreen, LeavesThePanelEqualToTheModulesScreen) {
    SimWorld s;
    q7emu::ModuleScreen screen(*q7emu::FindProfile("dv-128-k1"), "");
    // The hook hands the module's commands to the screen, so the emulator draws as well as
    // answers.
    s.module.SetCommandHook([&screen](std::span<const Byte> command, ByteString& reply) {
        screen.Handle(command, reply);
    });
    // The screen shares the module's card: what a screen copy writes there is what the later
    // sector reads return.
    screen.SetCard({[&s](std::uint32_t sector) { return s.module.CardRead(sector); },
                    [&s](std::uint32_t sector, const q7emu::ModuleScreen::Sector& data) {
                        return s.module.CardWrite(sector, data);
                    }});
    // These shapes go straight to the module and not through the engine, so the tool's panel knows
    // nothing of them until the copy.
    s.module.Receive(ByteString{'C', 40, 50, 20, 0x07, 0xE0});
    s.module.Receive(ByteString{'r', 90, 90, 120, 100, 0xFF, 0xE0});
    ASSERT_TRUE(CopyDisplayToScreen(s.w.engine, s.panel, 100000, s.Messages()));
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(s.panel.Pixels(), screen.Panel().Pixels());
    const auto copies = s.Writes('C');
    ASSERT_EQ(copies.size(), 1u);
    // 80 80 is 128 x 128 and 01 86 A0 is sector 100000. The 32768 bytes of that block make the 64
    // reads below.
    EXPECT_EQ(HexOfBytes(copies[0]), "40 43 00 00 80 80 01 86 A0");
    EXPECT_EQ(s.Writes('R').size(), 64u);
    EXPECT_TRUE(s.w.log.lines.empty());
}

TEST(CopyDisplayToScreen, ARefusedCopyPaintsNothing) {
    SimWorld s;
    s.tamper = [](const ByteString& command, ByteString& reply) {
        if (command[1] == 'C')
            reply = {0x15};
    };
    EXPECT_FALSE(CopyDisplayToScreen(s.w.engine, s.panel, 100000, s.Messages()));
    EXPECT_EQ(s.messages, std::vector<std::string>{std::string(kCopyScreenToCardFailed)});
    // After a refused copy the card holds old data at that place, so it must not be read and
    // shown.
    EXPECT_TRUE(s.Writes('R').empty());
    // The busy state must be undone on the failing path as well.
    EXPECT_EQ(s.w.prompts.busyDepth, 0);
}

// The block needs 64 sectors, and only 11 remain from this start up to the last one. The check
// comes before the copy command, so nothing is written to the card.
TEST(CopyDisplayToScreen, ABlockPastTheLastSectorIsRefused) {
    SimWorld s;
    EXPECT_FALSE(CopyDisplayToScreen(s.w.engine, s.panel, kLastSector - 10, s.Messages()));
    EXPECT_EQ(s.messages.size(), 1u);
    EXPECT_TRUE(s.w.port.writes.empty());
}

} // namespace
} // namespace q7
