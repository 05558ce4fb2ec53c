/*
 * Runs the command line parser on argument lists whose first element is the program name. One
 * table covers the ALL word on its own, the other the complete options with their error text. Each
 * case is a row, and one test body per table compares the result with it. The usage text is then
 * searched for the words a user needs.
 */
#include "connection/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The views point at string literals, which live as long as the program, so a row can be copied
// and kept safely by the test framework.
struct ArgsCase {
    const char* name;
    std::vector<std::string_view> arguments;
    bool extended;
};

class ExtendedLayoutTest : public testing::TestWithParam<ArgsCase> {};

TEST_P(ExtendedLayoutTest, FirstArgumentAllInAnyCase) {
    EXPECT_EQ(q7::ExtendedLayoutRequested(GetParam().arguments), GetParam().extended);
}

// The word must match in full at index 1, whatever its case: "AL" and "ALLX" both fail, and "ALL"
// at index 2 does not count. A list without even a program name must give false and not be read
// past its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtendedLayoutTest,
    testing::Values(ArgsCase{"Upper", {"q7trellon", "ALL"}, true},
                    ArgsCase{"Lower", {"q7trellon", "all"}, true},
                    ArgsCase{"Mixed", {"q7trellon", "All"}, true},
                    ArgsCase{"FollowedByMore", {"q7trellon", "aLL", "x"}, true},
                    ArgsCase{"Absent", {"q7trellon"}, false}, ArgsCase{"NoProgramName", {}, false},
                    ArgsCase{"OtherFirst", {"q7trellon", "-v", "ALL"}, false},
                    ArgsCase{"Prefix", {"q7trellon", "ALLX"}, false},
                    ArgsCase{"Shorter", {"q7trellon", "AL"}, false},
                    ArgsCase{"Empty", {"q7trellon", ""}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The fields after the arguments are the expected options. An empty port or speed means that none
// was given, and an empty error means that the line was accepted.
struct ParseCase {
    const char* name;
    std::vector<std::string_view> arguments;
    bool extended;
    std::string port;
    std::string speed;
    bool help;
    bool version;
    std::string error;
};

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

// All fields are compared even when an error is expected, because a problem does not wipe what was
// read: the UnknownSpeed row still reports port "p" and speed "9601".
TEST_P(ParseCommandLineTest, ReadsTheOptions) {
    const ParseCase& c = GetParam();
    const q7::CommandLineOptions o = q7::ParseCommandLine(c.arguments);
    EXPECT_EQ(o.extended, c.extended);
    EXPECT_EQ(o.port, c.port);
    EXPECT_EQ(o.speed, c.speed);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.error, c.error);
}

// Parsing goes on after a problem, so "-platform" followed by "--help" gives both the error and
// the help flag. ALL is an option only as the first argument; after "--help" it is reported as
// unknown. A missing value and an empty one have different messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    testing::Values(
        ParseCase{"Nothing", {"q7trellon"}, false, "", "", false, false, ""},
        ParseCase{"AllThenPort",
                  {"q7trellon", "all", "--port", "/dev/ttyUSB0", "--speed", "128/129"},
                  true,
                  "/dev/ttyUSB0",
                  "128/129",
                  false,
                  false,
                  ""},
        ParseCase{"EqualsForm",
                  {"q7trellon", "--port=No Display"},
                  false,
                  "No Display",
                  "",
                  false,
                  false,
                  ""},
        ParseCase{
            "HelpAndVersion", {"q7trellon", "-h", "--version"}, false, "", "", true, true, ""},
        ParseCase{"HelpAfterAProblem",
                  {"q7trellon", "-platform", "--help"},
                  false,
                  "",
                  "",
                  true,
                  false,
                  "unknown argument: -platform"},
        ParseCase{"AllOnlyFirst",
                  {"q7trellon", "--help", "ALL"},
                  false,
                  "",
                  "",
                  true,
                  false,
                  "unknown argument: ALL"},
        ParseCase{"PortWithoutValue",
                  {"q7trellon", "--port"},
                  false,
                  "",
                  "",
                  false,
                  false,
                  "--port needs a value"},
        ParseCase{"EmptyPort",
                  {"q7trellon", "--port="},
                  false,
                  "",
                  "",
                  false,
                  false,
                  "--port needs a port name"},
        ParseCase{"UnknownSpeed",
                  {"q7trellon", "--port", "p", "--speed", "9601"},
                  false,
                  "p",
                  "9601",
                  false,
                  false,
                  "--speed: not an entry of the speed list: 9601"},
        ParseCase{"SpeedWithoutPort",
                  {"q7trellon", "--speed", "9600"},
                  false,
                  "",
                  "9600",
                  false,
                  false,
                  "--speed needs --port"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineUsage, NamesEveryOptionAndSpeed) {
    const std::string usage = q7::CommandLineUsage("q7trellon");
    // The failing word is streamed into the message, since the loop otherwise would not tell which
    // one is absent from the text.
    for (const char* part : {"ALL", "--port", "--speed", "--help", "--version", "256/282"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

} // namespace
