/*
 * Follows a module from its version reply to what the program may offer for it. Identification
 * stores size, class and revisions in the engine's link; DeriveCapabilities turns class and
 * firmware into flags; QueryStatus applies these to the simulated panel and asks for the card
 * status where the module supports it. Identification must therefore come before the status query,
 * and the QueryStatus tests fill in the link by hand instead. The pure decoding functions are also
 * tested alone, with bytes or numbers as input.
 */
#include "connection/CardStatus.h"
#include "connection/DeviceCapabilities.h"
#include "connection/IdentifyDevice.h"
#include "connection/QueryStatus.h"

#include "q7test/Fakes.h"

#include <gtest/gtest.h>

namespace {

using q7::ByteString;

struct PortCase {
    const char* name;
    ByteString reply;
    // With 250 the two resolution codes are used as sent; with 249 width and height change places.
    int orientation;
    std::string statusLine;
    // The value 7 in a row means that identification must not touch the class, since the test
    // stores 7 beforehand.
    int deviceClass;
    // Zero means that the row does not check the size. An unknown resolution code is expected as
    // -1.
    int width;
    int height;
    bool identified;
};

class IdentifyOnPortTest : public testing::TestWithParam<PortCase> {};

TEST_P(IdentifyOnPortTest, DecodesTheVersionReply) {
    const PortCase& c = GetParam();
    q7test::FakeWorld world;
    world.port.open = true;
    world.port.respond = [&](const ByteString&) { return c.reply; };
    world.engine.Link().orientation = c.orientation;
    world.engine.Link().deviceClass = 7; // shows whether the class was left alone
    int romLoads = 0;

    const q7::IdentifyResult result =
        q7::IdentifyOnPort(world.engine, world.log.Sink(), [&] { ++romLoads; });

    EXPECT_EQ(result.statusLine, c.statusLine);
    EXPECT_EQ(result.identified, c.identified);
    // A module that is not identified also loses its port, so one expected flag serves both
    // checks.
    EXPECT_EQ(world.port.open, c.identified);
    EXPECT_EQ(world.engine.Link().deviceClass, c.deviceClass);
    if (c.width != 0) {
        EXPECT_EQ(world.engine.Link().width, c.width);
        EXPECT_EQ(world.engine.Link().height, c.height);
    }
    // A ROM is loaded only for a complete reply, at least five bytes, of type 0 or 1. This does
    // not depend on the outcome: the UnknownCode row loads one although the module is then
    // dropped.
    const bool romType = c.reply.size() >= 5 && c.reply[0] <= 1;
    EXPECT_EQ(romLoads, romType ? 1 : 0);
    ASSERT_FALSE(world.port.writes.empty());
    EXPECT_EQ(world.port.writes.front(), (ByteString{'V', 0x00}));
}

// The five bytes are type, hardware, firmware, horizontal and vertical code. Revisions are printed
// in hex, so 0x0A shows as A. The codes are looked up: 0x28 is 128, 0x24 is 240, 0x32 is 320 and
// 0x60 is 160. In LandscapeSwaps, 0x60 and 0x28 thus become 128 x 160. The LargeFw18 and
// OldFirmwareByWidth rows differ only in firmware, 0x12 against 0x10, and get class 1 and class 2.
// An unknown code is fatal only when it ends up as the width.
INSTANTIATE_TEST_SUITE_P(
    Replies, IdentifyOnPortTest,
    testing::Values(
        PortCase{"Small128",
                 {0x00, 0x11, 0x12, 0x28, 0x28},
                 250,
                 "Sorva-1      Hardware Revision: 11   Firmware Revision: 12   H res: 128   V res: "
                 "128  Dv-128-K1",
                 0,
                 128,
                 128,
                 true},
        PortCase{
            "LargeFw18",
            {0x01, 0x01, 0x12, 0x24, 0x32},
            250,
            "Sorva-2      Hardware Revision: 1   Firmware Revision: 12   H res: 240   V res: 320",
            1,
            240,
            320,
            true},
        PortCase{"OldFirmwareByWidth",
                 {0x01, 0x01, 0x10, 0x24, 0x32},
                 250,
                 "Sorva-2      Hardware Revision: 1   Firmware Revision: 10   H res: 240   V res: "
                 "320  Dv-320-K2",
                 2,
                 240,
                 320,
                 true},
        PortCase{"LandscapeSwaps",
                 {0x00, 0x01, 0x12, 0x60, 0x28},
                 249,
                 "Sorva-1      Hardware Revision: 1   Firmware Revision: 12   H res: 128   V res: "
                 "160  Dv-128-K1",
                 0,
                 128,
                 160,
                 true},
        PortCase{"Sorva4",
                 {0x03, 0x01, 0x22, 0x00, 0x00},
                 250,
                 "Sorva-4    Hardware Revision: 1   Firmware Revision: 22",
                 4,
                 0,
                 0,
                 true},
        PortCase{"UnknownCode",
                 {0x00, 0x01, 0x12, 0x77, 0x28},
                 250,
                 "Sorva-1      Hardware Revision: 1   Firmware Revision: 12   H res: ? Unknown   V "
                 "res: 128",
                 7,
                 -1,
                 128,
                 false},
        // Turned to landscape the unknown horizontal code ends up as the height.
        PortCase{"LandscapeUnknownCode",
                 {0x00, 0x01, 0x12, 0x77, 0x28},
                 249,
                 "Sorva-1      Hardware Revision: 1   Firmware Revision: 12   H res: 128   V res: "
                 "? Unknown  Dv-128-K1",
                 0,
                 128,
                 -1,
                 true},
        PortCase{"OtherTypeKeepsClass",
                 {0x02, 0x0A, 0xFF, 0x28, 0x28},
                 250,
                 "Sorva-3      Hardware Revision: A   Firmware Revision: FF",
                 7,
                 0,
                 0,
                 true},
        PortCase{"NoReply", {}, 250, "", 7, 0, 0, false},
        PortCase{"ShortReply", {0x00, 0x11}, 250, "", 7, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdentifyOnPort, LogsWhyTheLinkWasDropped) {
    q7test::FakeWorld world;
    world.port.open = true;
    // No reply is scripted, so this is the silent module. The log holds the command's own line and
    // then the reason.
    q7::IdentifyOnPort(world.engine, world.log.Sink(), {});
    ASSERT_EQ(world.log.lines.size(), 2u);
    EXPECT_EQ(world.log.lines[1], "Version failed");

    // The first failure closed the port, so it has to be opened again before the second attempt.
    world.port.open = true;
    // Code 0x22 has no resolution, which makes the width unknown. Type 0 would also load a ROM,
    // and the loader passed here is empty, so it must be tolerated.
    world.port.respond = [](const ByteString&) { return ByteString{0x00, 0x01, 0x12, 0x22, 0x28}; };
    q7::IdentifyOnPort(world.engine, world.log.Sink(), {});
    EXPECT_EQ(world.log.lines.back(), "Unrecognised Device");
}

TEST(IdentifyFromRom, TakesTheClassFromThePanelSize) {
    q7test::FakeWorld world;
    q7::RomImage rom;
    rom.isLoaded = true;
    rom.hResCode = 0x32; // 320 x 240
    rom.vResCode = 0x24;
    rom.deviceType = 1;
    EXPECT_EQ(q7::IdentifyFromRom(world.engine.Link(), rom), "Internal test(Vireon), no display");
    EXPECT_EQ(world.engine.Link().deviceClass, 1);
    // There is no module to ask, so fixed revisions are stored. This 17 is decimal, the same as
    // 0x11 in a version reply.
    EXPECT_EQ(world.engine.Link().firmwareRevision, 17);
    EXPECT_EQ(world.engine.Link().hardwareRevision, 0);
    EXPECT_EQ(world.engine.Link().deviceType, 1);

    // The device type stays 1 while the class changes from 1 to 0, which shows that the panel size
    // decides and not the type.
    rom.hResCode = rom.vResCode = 0x28;
    EXPECT_EQ(q7::IdentifyFromRom(world.engine.Link(), rom), "Internal test(Tarnix), no display");
    EXPECT_EQ(world.engine.Link().deviceClass, 0);
    EXPECT_EQ(world.engine.Link().width, 128);
}

TEST(VersionQueryLines, OneLinePerField) {
    EXPECT_EQ(q7::VersionQueryLines({0x00, 0x11, 0x12, 0x28, 0x77}),
              (std::vector<std::string>{"Sorva-1", "Hardware Revision: 11", "Firmware Revision: 12",
                                        "H res: 128", "V res: ? Unknown"}));
    // An unknown type gets no name line.
    EXPECT_EQ(q7::VersionQueryLines({0x09, 0x01, 0x02, 0x32, 0x24}).front(),
              "Hardware Revision: 1");
    EXPECT_EQ(q7::VersionQueryLines({}), (std::vector<std::string>{"<No response>"}));
    EXPECT_EQ(q7::VersionQueryLines({0x01, 0x02}),
              (std::vector<std::string>{"Short version reply <01 02>"}));
}

// The second byte is 0x01 here, where identification sends 0x00. The log gets the command line
// plus one line for each of the five reply fields. Sorva-4 shows its unknown resolutions here,
// while the status line of the identification leaves them out.
TEST(QueryVersion, SendsV1WithoutOutcome) {
    q7test::FakeWorld world;
    world.port.open = true;
    world.port.respond = [](const ByteString&) { return ByteString{0x03, 0x01, 0x22, 0x00, 0x00}; };
    q7::QueryVersion(world.engine, world.log.Sink());
    EXPECT_EQ(world.port.writes.back(), (ByteString{'V', 0x01}));
    ASSERT_EQ(world.log.lines.size(), 6u);
    EXPECT_EQ(world.log.lines[0], "Version 0.000 [56 01]");
    EXPECT_EQ(world.log.lines[1], "Sorva-4");
    EXPECT_EQ(world.log.lines[5], "V res: ? Unknown");
}

struct CapsCase {
    const char* name;
    int deviceClass;
    // Written in decimal here, while version replies are in hex: 18 is 0x12 and 34 is 0x22.
    int fw;
    bool extended;
    q7::DeviceCapabilities expected;
};

class CapabilitiesTest : public testing::TestWithParam<CapsCase> {};

// Newer firmware switches flags on: class 0 gains orientation and status at 18, and class 4 gains
// fat at 34. Extended mode sets the other flags but leaves display and status to the class and
// firmware, so class 4 still has no display and class 0 with firmware 17 still has no status.
TEST_P(CapabilitiesTest, FollowTheClassTable) {
    const CapsCase& c = GetParam();
    EXPECT_EQ(q7::DeriveCapabilities(c.deviceClass, c.fw, c.extended, {}), c.expected);
}

// display, sound, newImages, fat, raw, orientation, status, variables
INSTANTIATE_TEST_SUITE_P(
    Classes, CapabilitiesTest,
    testing::Values(
        CapsCase{"Class0Old", 0, 17, false, {true, true, false, false, true, false, false, false}},
        CapsCase{"Class0Fw18", 0, 18, false, {true, true, false, false, true, true, true, false}},
        CapsCase{"Class1Old", 1, 16, false, {true, false, false, true, true, false, false, false}},
        CapsCase{"Class1Fw17", 1, 17, false, {true, false, true, true, true, true, true, false}},
        CapsCase{"Class2", 2, 18, false, {true, true, false, false, true, true, true, false}},
        CapsCase{"Class4Old", 4, 32, false, {false, false, false, false, true, false, true, false}},
        CapsCase{"Class4Fat", 4, 34, false, {false, false, false, true, true, false, true, false}},
        CapsCase{"ExtendedKeepsDisplayAndStatus",
                 4,
                 1,
                 true,
                 {false, true, true, true, true, true, true, true}},
        CapsCase{"ExtendedClass0", 0, 17, true, {true, true, true, true, true, true, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Class 3 has no rule, so the flags passed in come back unchanged. Two of them are set to tell
// this apart from a fresh, empty result.
TEST(DeriveCapabilities, UnknownClassKeepsThePreviousFlags) {
    const q7::DeviceCapabilities previous{.display = true, .fat = true};
    EXPECT_EQ(q7::DeriveCapabilities(3, 40, false, previous), previous);
}

// 0xC8 is 1100 1000 and 0x3C is 0011 1100. They differ in bits 7 to 4 and in bit 2, so a flag tied
// to one of these, directly or inverted, must change between the two results.
TEST(CardStatus, BitsAndInvertedBits) {
    const q7::CardStatus s = q7::DecodeCardStatus(0xC8);
    EXPECT_TRUE(s.usd);
    EXPECT_TRUE(s.fat);
    EXPECT_FALSE(s.raw);
    EXPECT_FALSE(s.protectedFat);
    EXPECT_FALSE(s.v2Images);
    EXPECT_TRUE(s.only1stLineIndented);
    EXPECT_EQ(q7::DecodeCardStatus(0x3C), (q7::CardStatus{false, false, true, true, false, false}));
}

class QueryStatusTest : public testing::Test {
  protected:
    q7test::FakeWorld world;
    q7::SimPanel panel;

    // Puts the link into the state that a successful identification leaves, with a 240 x 320
    // panel. It overwrites width, height and the open flag, so a test that needs other values must
    // set them after this call.
    void Connect(int type, int cls, int fw) {
        world.port.open = true;
        world.engine.Link().deviceConnected = true;
        world.engine.Link().deviceType = type;
        world.engine.Link().deviceClass = cls;
        world.engine.Link().firmwareRevision = fw;
        world.engine.Link().width = 240;
        world.engine.Link().height = 320;
    }
};

// Class 4 with firmware 0x22, which is 34, has fat and status but no display. The card status is
// therefore asked for with the single byte 'z', while the panel gets size 0.
TEST_F(QueryStatusTest, Sorva4ReadsTheCardStatus) {
    Connect(3, 4, 0x22);
    world.port.respond = [](const ByteString&) { return ByteString{0xC8}; };
    const q7::StatusResult r = q7::QueryStatus(world.engine, panel, false, {}, world.log.Sink());
    EXPECT_TRUE(r.caps.fat);
    EXPECT_FALSE(r.caps.display);
    EXPECT_EQ(panel.Width(), 0); // no display, no raster
    ASSERT_TRUE(r.cardStatusShown);
    EXPECT_TRUE(r.cardStatusAnswered);
    EXPECT_TRUE(r.card.usd);
    EXPECT_EQ(world.port.writes.back(), (ByteString{'z'}));
    EXPECT_FALSE(r.sleepPanelShown);
    EXPECT_TRUE(r.doubleAckShown);
}

// Shown and answered are separate: firmware 17 is enough for class 1 to have a card status, but
// the module stays silent. The card must then equal a default CardStatus and not the decoding of
// some byte.
TEST_F(QueryStatusTest, Class1SizesThePanelAndShowsSleep) {
    Connect(1, 1, 17);
    world.port.respond = [](const ByteString&) { return ByteString{}; };
    const q7::StatusResult r = q7::QueryStatus(world.engine, panel, false, {}, world.log.Sink());
    EXPECT_EQ(panel.Width(), 240);
    EXPECT_EQ(panel.Height(), 320);
    EXPECT_TRUE(r.cardStatusShown);
    EXPECT_FALSE(r.cardStatusAnswered); // no byte: every box stays unchecked
    EXPECT_EQ(r.card, q7::CardStatus{});
    EXPECT_TRUE(r.sleepPanelShown);
    EXPECT_TRUE(r.doubleAckShown);
}

TEST_F(QueryStatusTest, UnknownSideGivesNoRaster) {
    for (const auto& [width, height] : {std::pair{128, -1}, std::pair{-1, 128}}) {
        Connect(0, 0, 0x12);
        world.engine.Link().width = width;
        world.engine.Link().height = height;
        // Gives the panel a size first, so the zeros below can only come from the query. One
        // unknown side is enough to drop both.
        panel.SetSize(96, 64);
        q7::QueryStatus(world.engine, panel, false, {}, world.log.Sink());
        EXPECT_EQ(panel.Width(), 0) << width << " x " << height;
        EXPECT_EQ(panel.Height(), 0) << width << " x " << height;
    }
}

// Two separate reasons prevent the query. First the firmware is new enough but the port is closed,
// although the link still says connected; then the port is open but class 0 with 0x11, which is
// 17, stays below the required 18. In neither case may a byte be written.
TEST_F(QueryStatusTest, NoStatusWithoutAPortOrOldFirmware) {
    Connect(0, 0, 0x12);
    world.port.open = false; // identification dropped the port
    q7::StatusResult r = q7::QueryStatus(world.engine, panel, false, {}, world.log.Sink());
    EXPECT_FALSE(r.cardStatusShown);
    EXPECT_TRUE(world.port.writes.empty());

    // Also opens the port again, so that only the firmware can be what holds the query back.
    Connect(0, 0, 0x11);
    r = q7::QueryStatus(world.engine, panel, false, {}, world.log.Sink());
    EXPECT_FALSE(r.cardStatusShown);
    EXPECT_TRUE(world.port.writes.empty());
}

} // namespace
