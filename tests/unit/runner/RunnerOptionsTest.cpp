// The runner's command line and the ROM it opens with.

#include "runner/RunnerOptions.h"

#include "link/Engine.h"
#include "runner/Runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using q7::ByteString;

// Blanks, tabs, commas and 0x prefixes may stand between bytes but not inside one: "430000" is
// three bytes, while "4 3" is refused. Text with no byte in it, such as "" or "  , ", is an error
// and not an empty command.
TEST(RunnerHexBytes, AcceptsPairsWithBlanksCommasAndPrefixes) {
    const struct {
        const char* text;
        // nullopt means the text has to be refused as a whole, with no partial result for the
        // digits before the mistake.
        std::optional<ByteString> bytes;
    } cases[] = {
        {"43 00 00 08 00 1F", ByteString{0x43, 0x00, 0x00, 0x08, 0x00, 0x1F}},
        {"430000", ByteString{0x43, 0x00, 0x00}},
        {"0x43,0x00", ByteString{0x43, 0x00}},
        {"4e\t0A", ByteString{0x4E, 0x0A}},
        {"", std::nullopt},
        {"  , ", std::nullopt},
        {"4", std::nullopt},     // half a byte
        {"43 0", std::nullopt},  // half a byte at the end
        {"4 3", std::nullopt},   // the two digits of a byte belong together
        {"4G", std::nullopt},    // not a hex digit
        {"43;00", std::nullopt}, // not a separator
    };
    for (const auto& c : cases)
        EXPECT_EQ(q7::ParseHexBytes(c.text), c.bytes) << '"' << c.text << '"';
}

// Sends and scripts share one list and are not grouped by option, so the position in the list is
// the order on the command line.
TEST(RunnerArguments, StepsKeepCommandLineOrder) {
    const q7::RunnerParse parsed = q7::ParseRunnerArguments(
        {"--send", "45", "--script", "a.Q7ScrpObj", "--send", "55", "--script", "b.Q7ScrpObj"});
    // Stops here with the parser's message, since the lines below dereference options.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& steps = parsed.options->steps;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, q7::RunnerStep::Kind::Send);
    EXPECT_EQ(steps[0].bytes, ByteString{0x45});
    EXPECT_EQ(steps[1].path, "a.Q7ScrpObj");
    EXPECT_EQ(steps[2].bytes, ByteString{0x55});
    EXPECT_EQ(steps[3].path, "b.Q7ScrpObj");
    EXPECT_FALSE(parsed.options->port); // No Display without --port
    // The default speed is kept as text, because the list also has entries that are not plain
    // numbers, such as 128/129.
    EXPECT_EQ(parsed.options->speed, "9600");
}

// A write takes SECTOR=FILE and a read takes SECTOR+COUNT=FILE. The count is needed only for
// reading.
TEST(RunnerArguments, SectorTransfersAreStepsInOrder) {
    const q7::RunnerParse parsed = q7::ParseRunnerArguments(
        {"--write-sectors", "5=in=1.bin", "--send", "45", "--read-sectors", "16777215+1=out.bin"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& steps = parsed.options->steps;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, q7::RunnerStep::Kind::WriteSectors);
    EXPECT_EQ(steps[0].sector, 5);
    EXPECT_EQ(steps[0].path, "in=1.bin"); // split at the first "="
    EXPECT_EQ(steps[1].kind, q7::RunnerStep::Kind::Send);
    EXPECT_EQ(steps[2].kind, q7::RunnerStep::Kind::ReadSectors);
    // "16777215+1=out.bin" comes apart into start 16777215, count 1 and the path, with the large
    // start kept exactly.
    EXPECT_EQ(steps[2].sector, 16777215);
    EXPECT_EQ(steps[2].count, 1);
    EXPECT_EQ(steps[2].path, "out.bin");

    // The write rows have a sector that is no number, no "=", an empty path and a negative sector.
    // The read rows lack the count, its digits, the start or the whole argument.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--write-sectors", "x=f"},
                                                {"--write-sectors", "5"},
                                                {"--write-sectors", "5="},
                                                {"--write-sectors", "-1=f"},
                                                {"--read-sectors", "5=f"},
                                                {"--read-sectors", "5+=f"},
                                                {"--read-sectors", "+3=f"},
                                                {"--read-sectors"}}) {
        const q7::RunnerParse refused = q7::ParseRunnerArguments(bad);
        EXPECT_FALSE(refused.options) << bad.back();
        // front() is the option itself, so the message has to say which option was wrong. It also
        // exists in the last row, where the option stands alone.
        EXPECT_NE(refused.error.find(bad.front()), std::string::npos) << refused.error;
    }
}

// The transfer options change the transfers after them, not those before.
TEST(RunnerArguments, TransferOptionsApplyToTheTransfersAfterThem) {
    // Each transfer takes a copy of the options as they stand when it is reached. Block 50 and the
    // single acknowledge come after the first write, and --append, --log-all and block 0 come
    // after the read.
    const q7::RunnerParse parsed = q7::ParseRunnerArguments(
        {"--fat-write", "A=a.bin", "--block", "50", "--single-ack", "--fat-read", "B=x=y.bin",
         "--send", "45", "--append", "--log-all", "--block", "0", "--fat-write", "C=c.bin"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& steps = parsed.options->steps;
    ASSERT_EQ(steps.size(), 4u);
    using Kind = q7::RunnerStep::Kind;
    EXPECT_EQ(steps[0].kind, Kind::FatWrite);
    EXPECT_EQ(steps[0].cardName, "A");
    EXPECT_EQ(steps[0].path, "a.bin");
    // Nothing was given before this step, so it shows the defaults: block 10, double acknowledge
    // and no append.
    EXPECT_EQ(steps[0].fat.block, 10);
    EXPECT_TRUE(steps[0].fat.doubleAck);
    EXPECT_FALSE(steps[0].fat.append);
    EXPECT_EQ(steps[1].kind, Kind::FatRead);
    EXPECT_EQ(steps[1].cardName, "B"); // split at the first "="
    EXPECT_EQ(steps[1].path, "x=y.bin");
    // Already has block 50 and the single acknowledge, but not --log-all, which follows later on
    // the command line.
    EXPECT_EQ(steps[1].fat.block, 50);
    EXPECT_FALSE(steps[1].fat.doubleAck);
    EXPECT_FALSE(steps[1].fat.logAll);
    EXPECT_EQ(steps[2].kind, Kind::Send);
    // Block 0 is a valid value and replaces the earlier 50.
    EXPECT_EQ(steps[3].fat.block, 0);
    EXPECT_TRUE(steps[3].fat.append);
    EXPECT_TRUE(steps[3].fat.logAll);
    // --single-ack was given once, before the read, and stays in force for the later write too.
    EXPECT_FALSE(steps[3].fat.doubleAck);
}

TEST(RunnerArguments, ReconnectTakesTheWaitInSeconds) {
    const q7::RunnerParse parsed =
        q7::ParseRunnerArguments({"--port", "tcp://bench:4002", "--reconnect", "30"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->reconnectSeconds, 30);
    // 0 is what remains when the option is absent. It cannot be given explicitly, as the accepted
    // range starts at 1.
    EXPECT_EQ(q7::ParseRunnerArguments({"--send", "45"}).options->reconnectSeconds, 0);
}

// Each row is a command line to refuse and a fragment of the message it must give. --expect is
// tied to the step directly before it, so it is refused at the start, after a --script and after
// another --expect.
TEST(RunnerArguments, UsageErrorsNameTheProblem) {
    const struct {
        std::vector<std::string> args;
        // Only a part of the message is compared, so the wording around it may change without
        // touching the table.
        const char* says;
    } cases[] = {
        {{"--port"}, "--port needs"},
        {{"--port", "/dev/ttyS0", "--no-display"}, "exclude each other"},
        {{"--speed", "12345"}, "not an entry of the speed list"},
        {{"--send", "4"}, "not a command in hex"},
        {{"--script"}, "--script needs"},
        {{"--frobnicate"}, "unknown option: --frobnicate"},
        {{"--fat-write", "F.TXT"}, "needs NAME=PCFILE"},
        {{"--fat-read", "=out.bin"}, "needs NAME=PCFILE"},
        {{"--fat-read", "F.TXT="}, "needs NAME=PCFILE"},
        {{"--block", "51"}, "not a block size from 0 to 50"},
        {{"--block", "-1"}, "not a block size from 0 to 50"},
        {{"--reconnect"}, "--reconnect needs SECONDS"},
        {{"--reconnect", "0"}, "not a number of seconds from 1 to 86400"},
        {{"--reconnect", "2s"}, "not a number of seconds from 1 to 86400"},
        {{"--block", "1x"}, "not a block size from 0 to 50"},
        {{"--expect", "ack"}, "--expect goes right after a --send"},
        {{"--script", "a", "--expect", "ack"}, "--expect goes right after a --send"},
        {{"--send", "45", "--expect", "ack", "--expect", "nak"}, "right after a --send"},
        {{"--send", "45", "--expect", "yes"}, "not ack, nak, none or hex bytes"},
        {{"--send", "45", "--expect", "0?"}, "not ack, nak, none or hex bytes"},
        {{"--tolerance", "256"}, "not a number from 0 to 255"},
        {{"--max-diff-pixels", "-3"}, "not a pixel count"},
        {{"--mask", "1,2,3"}, "not X,Y,W,H"},
        {{"--mask", "1,2,0,4"}, "not X,Y,W,H"},
        {{"--test", "sectors=501"}, "not sectors=1..500"},
        {{"--test", "fat=2"}, "fat=3..51"},
        {{"--test", "frobs=3"}, "--test: not"},
        {{"--diagnostic", "flash"}, "not csd, stack, rc or touch"},
        {{"--session", "--send", "45"}, "--session takes its steps from standard input"},
        {{"--list", "a.Q7ScrpObj", "--junit", "r.xml"}, "work on files alone"},
    };
    for (const auto& c : cases) {
        const q7::RunnerParse parsed = q7::ParseRunnerArguments(c.args);
        // A mistake must leave no options at all, so a caller cannot run the steps that were
        // parsed before it.
        EXPECT_FALSE(parsed.options) << c.says;
        EXPECT_NE(parsed.error.find(c.says), std::string::npos) << parsed.error;
    }
    // The counterpart to the refused 12345: an entry of the list is accepted although it is not a
    // number, and it is kept as typed.
    const q7::RunnerParse nominal = q7::ParseRunnerArguments({"--speed", "128/129"});
    ASSERT_TRUE(nominal.options) << nominal.error;
    EXPECT_EQ(nominal.options->speed, "128/129");
}

// Each screen check gets the comparison options given so far. The tolerance and the pixel
// allowance are single values, while masks add up from one --mask to the next.
TEST(RunnerArguments, ComparisonOptionsApplyToTheScreenChecksAfterThem) {
    const q7::RunnerParse parsed = q7::ParseRunnerArguments(
        {"--send", "45", "--expect", "06 ?? 0x41", "--expect-screen", "a.png", "--tolerance", "3",
         "--mask", "0,0,10,5", "--expect-screen", "b.png", "--max-diff-pixels", "7", "--mask",
         "1,2,3,4", "--expect-screen", "c.png"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& steps = parsed.options->steps;
    ASSERT_EQ(steps.size(), 4u);
    ASSERT_TRUE(steps[0].expect);
    // A wildcard is stored as -1, which no byte can equal; that is why the elements are int and
    // not bytes.
    EXPECT_EQ(steps[0].expect->bytes, (std::vector<int>{0x06, -1, 0x41}));
    // The title repeats the expectation as it was typed, so 0x41 is not rewritten as 41.
    EXPECT_EQ(q7::StepTitle(steps[0]), "--send 45 --expect 06 ?? 0x41");
    // The first check comes before any option, so it compares exactly and over the whole screen.
    EXPECT_EQ(steps[1].compare.tolerance, 0);
    EXPECT_TRUE(steps[1].compare.masks.empty());
    EXPECT_EQ(steps[2].compare.tolerance, 3);
    EXPECT_EQ(steps[2].compare.masks, (std::vector<q7::PixelRect>{{0, 0, 10, 5}}));
    EXPECT_EQ(steps[3].compare.maxDiffPixels, 7);
    // Holds both the mask given before b.png and the one given after it.
    EXPECT_EQ(steps[3].compare.masks.size(), 2u);
    // The title names only the golden image, not the tolerance, allowance or masks in force.
    EXPECT_EQ(q7::StepTitle(steps[3]), "--expect-screen c.png");
}

// The runner starts with the settings dialog's switches (both card-backed simulations
// on, video off) and each switch changes one of them.
TEST(RunnerArguments, SimulationSwitchesStartAsTheSettingsDialog) {
    // The rows below fill these by position, so the order of the members matters.
    struct Expected {
        bool simulate, displayObject, copyMc, video;
    };
    const struct {
        std::vector<std::string> args;
        Expected settings;
    } cases[] = {
        {{}, {true, true, true, false}},
        {{"--no-sim"}, {false, true, true, false}},
        {{"--no-sim-display-object"}, {true, false, true, false}},
        {{"--no-sim-copy-mc"}, {true, true, false, false}},
        {{"--sim-video"}, {true, true, true, true}},
        {{"--no-sim-copy-mc", "--no-sim-display-object", "--sim-video"},
         {true, false, false, true}},
    };
    for (const auto& c : cases) {
        const q7::RunnerParse parsed = q7::ParseRunnerArguments(c.args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        q7::SimSettings settings;
        // Cleared first, so that a true found afterwards must have been set by
        // ApplySimulationSwitches and cannot be left over from the defaults of SimSettings.
        settings.simulate = settings.simDisplayObject = settings.simCopyMcToScreen = false;
        q7::ApplySimulationSwitches(*parsed.options, settings);
        // The first row has no arguments, and front() on an empty vector is undefined.
        const std::string label = c.args.empty() ? "no switch" : c.args.front();
        EXPECT_EQ(settings.simulate, c.settings.simulate) << label;
        EXPECT_EQ(settings.simDisplayObject, c.settings.displayObject) << label;
        EXPECT_EQ(settings.simCopyMcToScreen, c.settings.copyMc) << label;
        EXPECT_EQ(settings.simVideo, c.settings.video) << label;
        // The start sector is the same in each row: none of these switches may move it.
        EXPECT_EQ(settings.startSector, 100000) << label;
    }
    // The switches must also appear in the help text, so one that is renamed in only one place is
    // noticed.
    const std::string usage = q7::RunnerUsage();
    for (const char* option : {"--no-sim-display-object", "--no-sim-copy-mc", "--sim-video"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// Gives each test a folder of its own to act as the tool folder, with the test's name in the path
// to keep the tests apart. The folder is made before the test body and removed with its contents
// afterwards.
class RunnerRom : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            std::filesystem::temp_directory_path() /
            ("q7-runner-rom-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // Ends in a slash because the tests append file names to it directly.
        tool = folder.string() + "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Writes the list and returns its path, replacing the list of the previous call. Binary mode
    // keeps CR and LF exactly as the case gives them, and the temporary stream closes at the end
    // of its statement, so the file is complete before it is read.
    std::string List(const std::string& text) {
        const std::string path = tool + "RomList.txt";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path folder;
    std::string tool;
};

// CRLF, LF and a lone CR each end a line, and blank lines are skipped until an entry is found. A
// list without an entry falls back to the default ROM under the tool folder.
TEST_F(RunnerRom, FirstEntryOfTheListTheDialogReads) {
    const struct {
        const char* label;
        const char* list;
        // A string and not a literal, since the fallback path is put together from the fixture's
        // folder at run time.
        std::string rom;
    } cases[] = {
        {"crlf", "/a/one.Q7Rom\r\n/a/two.Q7Rom\r\n", "/a/one.Q7Rom"},
        {"lf", "/a/one.Q7Rom\n/a/two.Q7Rom\n", "/a/one.Q7Rom"},
        {"cr", "/a/one.Q7Rom\r/a/two.Q7Rom\r", "/a/one.Q7Rom"},
        {"blank first", "\r\n\n/a/two.Q7Rom\r\n", "/a/two.Q7Rom"},
        {"empty", "", tool + "Disp/H/Dv-128-K1.Q7Rom"},
    };
    // Has no ROM chosen, so the list decides.
    const q7::RunnerOptions none;
    for (const auto& c : cases)
        EXPECT_EQ(q7::RunnerRomPath(none, tool, List(c.list)), c.rom) << c.label;

    EXPECT_EQ(q7::RunnerRomPath(none, tool, tool + "missing.txt"), tool + "Disp/H/Dv-128-K1.Q7Rom");
    // A list that cannot be read is no list.
    std::filesystem::create_directories(folder / "folder.txt");
    EXPECT_EQ(q7::RunnerRomPath(none, tool, tool + "folder.txt"), tool + "Disp/H/Dv-128-K1.Q7Rom");
    // The same folder without its closing slash and with no list path must give the same file, so
    // the separator is added when it is missing.
    EXPECT_EQ(q7::RunnerRomPath(none, folder.string(), ""), tool + "Disp/H/Dv-128-K1.Q7Rom");

    q7::RunnerOptions chosen;
    chosen.rom = "/given.Q7Rom";
    // A ROM chosen in the options wins over a list that has a usable entry, and its path is not
    // joined to the tool folder.
    EXPECT_EQ(q7::RunnerRomPath(chosen, tool, List("/a/one.Q7Rom\r\n")), "/given.Q7Rom");
}

} // namespace
