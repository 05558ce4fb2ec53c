#include "EmulatorOptions.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using q7emu::ParseOptions;

q7::Result<q7emu::EmulatorOptions> Parse(std::vector<std::string_view> args) {
    return ParseOptions(args);
}

TEST(EmulatorOptions, DefaultsToTheSmallTarnixPanel) {
    const auto parsed = Parse({});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->profile->name, "dv-128-k1");
    EXPECT_FALSE(parsed->status);
    EXPECT_EQ(parsed->faults.dropAfter, -1);
}

TEST(EmulatorOptions, ReadsEveryOption) {
    const auto parsed = Parse({"--model", "Sorva-4", "--status", "0xC8", "--link", "/tmp/x",
                               "--trace", "t.txt", "--screen", "s.bmp", "--echo", "--silent",
                               "--nak", "--garbage", "--reply-delay", "250", "--drop-after", "3"});
    ASSERT_TRUE(parsed) << parsed.Message();
    const auto& o = *parsed;
    EXPECT_EQ(o.profile->name, "sorva-4");
    EXPECT_EQ(o.status, 0xC8);
    EXPECT_EQ(o.linkPath, "/tmp/x");
    EXPECT_EQ(o.tracePath, "t.txt");
    EXPECT_EQ(o.screenPath, "s.bmp");
    EXPECT_TRUE(o.faults.silent && o.faults.nak && o.faults.garbage);
    EXPECT_TRUE(o.modes.echoOnZ);
    EXPECT_EQ(o.replyDelayMs, 250);
    EXPECT_EQ(o.faults.dropAfter, 3);
    EXPECT_FALSE(o.help);
}

TEST(EmulatorOptions, AVisibleModuleAndATcpHostAreAskedFor) {
    const auto plain = Parse({});
    ASSERT_TRUE(plain);
    // Headless, and reachable from this machine only unless told otherwise.
    EXPECT_FALSE(plain->show);
    EXPECT_EQ(plain->listenPort, 0);
    EXPECT_EQ(plain->listenAddress, "127.0.0.1");

    EXPECT_TRUE(plain->controlPath.empty());
    EXPECT_EQ(plain->controlPort, -1);

    const auto parsed =
        Parse({"--show", "--zoom", "3", "--listen", "7000", "--listen-address", "0.0.0.0",
               "--control", "/tmp/c.sock", "--control-listen", "0", "--fault", "stall=3"});
    ASSERT_TRUE(parsed) << parsed.Message();
    EXPECT_EQ(parsed->controlPath, "/tmp/c.sock");
    EXPECT_EQ(parsed->controlPort, 0);
    EXPECT_EQ(parsed->faultTexts, std::vector<std::string>{"stall=3"});
    EXPECT_TRUE(parsed->show);
    EXPECT_EQ(parsed->zoom, 3);
    EXPECT_EQ(parsed->listenPort, 7000);
    EXPECT_EQ(parsed->listenAddress, "0.0.0.0");
}

struct BadCase {
    std::vector<std::string_view> args;
    // The complete message, compared as a whole; a change in wording or in a quoted range has to
    // be made here too.
    const char* error;
};

TEST(EmulatorOptions, RefusesBadArgumentsWithOneLine) {
    const BadCase cases[] = {
        {{"--model", "dv-999"}, "unknown model \"dv-999\" (see --help)"},
        {{"--status", "256"}, "--status needs a byte value, 0 to 255"},
        {{"--status", "12x"}, "--status needs a byte value, 0 to 255"},
        {{"--reply-delay", "-1"}, "--reply-delay needs milliseconds, 0 to 600000"},
        {{"--drop-after"}, "--drop-after needs a value"},
        {{"--link", ""}, "--link needs a path"},
        {{"--fast"}, "unknown option \"--fast\" (see --help)"},
        {{"--zoom", "0"}, "--zoom needs a whole number, 1 to 16"},
        {{"--listen", "65536"}, "--listen needs a TCP port, 1 to 65535"},
        {{"--listen-address", ""}, "--listen-address needs an address"},
        {{"--control", ""}, "--control needs a path"},
        {{"--control-listen", "-1"}, "--control-listen needs a TCP port, 0 to 65535"},
    };
    for (const auto& c : cases) {
        const auto parsed = Parse(c.args);
        EXPECT_FALSE(parsed) << c.error;
        EXPECT_EQ(parsed.Message(), c.error);
    }
}

TEST(EmulatorOptions, ReadsTheCardOptionsAndFaults) {
    const auto parsed = Parse({"--pace",
                               "--card",
                               "/tmp/card",
                               "--card-sectors",
                               "2048",
                               "--write-protect",
                               "--long-sector-refusal",
                               "--fault",
                               "block-ack=3:silent",
                               "--fault",
                               "final=6,6",
                               "--fault",
                               "sector-refuse=7",
                               "--fault",
                               "sector-refuse=0x10",
                               "--fault",
                               "sector-short=5:300",
                               "--fault",
                               "start=0x15",
                               "--fault",
                               "listing-delay=600"});
    ASSERT_TRUE(parsed) << parsed.Message();
    const auto& o = *parsed;
    EXPECT_TRUE(o.pace);
    EXPECT_EQ(o.cardDir, "/tmp/card");
    EXPECT_EQ(o.card.sectors, 2048u);
    EXPECT_TRUE(o.card.present && o.card.writeProtected && o.card.longSectorRefusal);
    const auto& f = o.faults.card;
    EXPECT_EQ(f.blockAck, 3);
    EXPECT_TRUE(f.blockAckReply.Silent());
    EXPECT_EQ(f.final.bytes, (q7::ByteString{6, 6}));
    EXPECT_TRUE(f.start.Refusal());
    EXPECT_EQ(f.refuseSector, (std::set<std::uint32_t>{7, 16}));
    EXPECT_EQ(f.shortSector.at(5), 300u);
    EXPECT_EQ(f.listingLineDelayMs, 600);
    EXPECT_FALSE(Parse({"--no-card"})->card.present);
}

TEST(EmulatorOptions, RefusesBadFaultsWithOneLine) {
    const BadCase cases[] = {
        {{"--fault", "nothing=1"}, "unknown fault \"nothing\" (see --help)"},
        {{"--fault", "start"}, "--fault start needs silent or bytes (start=0x15)"},
        {{"--fault", "start=6,,6"}, "--fault start needs silent or bytes (start=0x15)"},
        {{"--fault", "block-ack=0:silent"},
         "--fault block-ack needs K:silent or K:bytes (block-ack=2:0x15)"},
        {{"--fault", "size-short=4"}, "--fault size-short needs a byte count, 0 to 3"},
        {{"--fault", "sector-refuse=16777216"},
         "--fault sector-refuse needs a sector, 0 to 16777215"},
        {{"--fault", "sector-short=5"},
         "--fault sector-short needs K:N, a sector and a byte count 0 to 511 (sector-short=5:300)"},
        {{"--fault", "screen-copy=yes"}, "--fault screen-copy needs \"refuse\""},
        {{"--card-sectors", "0"}, "--card-sectors needs a sector count, 1 to 16777216"},
        {{"--card", ""}, "--card needs a path"},
    };
    for (const auto& c : cases) {
        const auto parsed = Parse(c.args);
        EXPECT_FALSE(parsed) << c.error;
        EXPECT_EQ(parsed.Message(), c.error);
    }
}

TEST(EmulatorOptions, ReadsTheDiagnosticRegistersAndEchoFaults) {
    const auto parsed =
        Parse({"--stack", "21", "--extended-rc", "0x0102", "--touch-cal", "240,320", "--csd",
               "40 0E 00", "--erase-confirm", "0x5A", "--fault", "echo-corrupt=3", "--fault",
               "echo-drop=5", "--fault", "sector-corrupt=642:3"});
    ASSERT_TRUE(parsed) << parsed.Message();
    const auto& o = *parsed;
    EXPECT_EQ(o.registers.stackUse, 21);
    EXPECT_EQ(o.registers.extendedRc, 0x0102);
    EXPECT_EQ(o.registers.touchWidth, 240);
    EXPECT_EQ(o.registers.touchHeight, 320);
    EXPECT_EQ(o.registers.csd, (q7::ByteString{0x40, 0x0E, 0x00}));
    EXPECT_EQ(o.registers.eraseConfirm, 0x5A);
    EXPECT_EQ(o.faults.echo.corruptEvery, 3);
    EXPECT_EQ(o.faults.echo.dropEvery, 5);
    EXPECT_EQ(o.faults.card.corruptSector.at(642), 3u);
    EXPECT_TRUE(Parse({"--csd", "refuse"})->registers.csd.empty());
    EXPECT_EQ(Parse({})->registers.csd.size(), 16u);

    const BadCase bad[] = {
        {{"--csd", "4"}, "--csd needs 1 to 16 bytes in hex digits, or \"refuse\""},
        {{"--csd", "00112233445566778899AABBCCDDEEFF00"},
         "--csd needs 1 to 16 bytes in hex digits, or \"refuse\""},
        {{"--touch-cal", "240"}, "--touch-cal needs W,H, two numbers 0 to 65535 (240,320)"},
        {{"--stack", "256"}, "--stack needs a byte value, 0 to 255"},
        {{"--fault", "echo-drop=0"}, "--fault echo-drop needs a packet count K, 1 or more"},
        {{"--flash", "/no/such/file"}, ""},
    };
    for (const auto& c : bad) {
        const auto parsed = Parse(c.args);
        EXPECT_FALSE(parsed) << c.error;
        if (*c.error) {
            EXPECT_EQ(parsed.Message(), c.error);
        }
    }
}

TEST(EmulatorOptions, HelpListsTheModels) {
    EXPECT_TRUE(Parse({"--help"})->help);
    const auto text = q7emu::UsageText();
    for (const auto& profile : q7emu::Profiles())
        EXPECT_NE(text.find(profile.name), std::string::npos) << profile.name;
    // Which models' cards hold files.
    EXPECT_NE(text.find("vireon-240x320   240x320 panel, card with FAT files"), std::string::npos)
        << text;
    EXPECT_NE(text.find("dv-128-k1        128x128 panel, card (raw sectors only)"),
              std::string::npos)
        << text;
    // Every fault the parser knows is documented.
    for (const char* fault :
         {"start=", "block-ack=", "final=", "size-short=", "size=", "stall=", "extra=", "corrupt=",
          "sector-refuse=", "sector-short=", "screen-copy=", "listing-delay=", "block-delay="})
        EXPECT_NE(text.find(std::string("  ") + fault), std::string::npos) << fault;
}

} // namespace
