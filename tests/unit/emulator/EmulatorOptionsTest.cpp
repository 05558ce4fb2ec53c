#include "EmulatorOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using q7emu::ParseOptions;

q7emu::ParsedOptions Parse(std::vector<std::string_view> args) {
    return ParseOptions(args);
}

TEST(EmulatorOptions, DefaultsToTheSmallTarnixPanel) {
    const auto parsed = Parse({});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->profile->name, "dv-128-k1");
    EXPECT_FALSE(parsed.options->status);
    EXPECT_EQ(parsed.options->faults.dropAfter, -1);
}

TEST(EmulatorOptions, ReadsEveryOption) {
    const auto parsed = Parse({"--model", "Sorva-4", "--status", "0xC8", "--link", "/tmp/x",
                               "--trace", "t.txt", "--screen", "s.bmp", "--echo", "--silent",
                               "--nak", "--garbage", "--reply-delay", "250", "--drop-after", "3"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& o = *parsed.options;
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

struct BadCase {
    std::vector<std::string_view> args;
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
    };
    for (const auto& c : cases) {
        const auto parsed = Parse(c.args);
        EXPECT_FALSE(parsed.options) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(EmulatorOptions, HelpListsTheModels) {
    EXPECT_TRUE(Parse({"--help"}).options->help);
    const auto text = q7emu::UsageText();
    for (const auto& profile : q7emu::Profiles())
        EXPECT_NE(text.find(profile.name), std::string::npos) << profile.name;
}

} // namespace
