#include "link/LiveLogFile.h"

#include "link/LogExport.h"
#include "link/WholeFile.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace q7 {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One step of logging, done to the log in memory and to the file alike.
struct Step {
    enum Kind { Append, Rewrite, Clear } kind;
    const char* text = "";
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

class LiveLogSequence : public ::testing::TestWithParam<Sequence> {};

// The file reads as the saved text of a log kept from the same lines, whatever was
// rewritten; a clear empties the log but not the record.
TEST_P(LiveLogSequence, FileHoldsWhatTheSavedLogWouldHold) {
    q7test::TempDir folder;
    const fs::path path = folder.Path() / "run.log";
    auto file = LiveLogFile::Open(path.string());
    ASSERT_TRUE(file) << file.Message();
    LogModel model;
    std::string cleared; // the saved text of what a clear took from the log
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::Append:
            model.Append(step.text);
            ASSERT_TRUE(file->Append(step.text));
            break;
        case Step::Rewrite:
            model.ReplaceLast(step.text);
            ASSERT_TRUE(file->ReplaceLast(step.text));
            break;
        case Step::Clear:
            cleared += LogText(model, false);
            model.Clear();
            file->ForgetLast();
            break;
        }
        // Readable as it goes: nothing waits for the file to be closed.
        EXPECT_EQ(Contents(path), cleared + LogText(model, false));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LiveLogSequence,
                         ::testing::Values(Sequence{"plain",
                                                    {{Step::Append, "Open /dev/pts/3"},
                                                     {Step::Append, "Erase 0.000 [45]"}}},
                                           Sequence{"progressLineTakesOneLine",
                                                    {{Step::Append, "Sector test"},
                                                     {Step::Rewrite, "Sector 1 of 3"},
                                                     {Step::Rewrite, "Sector 2 of 3"},
                                                     {Step::Rewrite, "Sector 3 of 3"},
                                                     {Step::Append, "Done"}}},
                                           Sequence{"rewriteOfEmptyLogAppends",
                                                    {{Step::Rewrite, "Sector 1 of 2"},
                                                     {Step::Rewrite, "Sector 2 of 2"}}},
                                           Sequence{"clearKeepsTheRecord",
                                                    {{Step::Append, "before"},
                                                     {Step::Clear},
                                                     {Step::Rewrite, "after the clear"},
                                                     {Step::Append, "next"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LiveLogFile, AddsToAnExistingFile) {
    q7test::TempDir folder;
    const fs::path path = folder.Path() / "kept.log";
    ASSERT_TRUE(WriteFileWhole(path.string(), std::string_view("earlier run\n")));
    auto file = LiveLogFile::Open(path.string());
    ASSERT_TRUE(file) << file.Message();
    // The earlier run's last line is not ours to rewrite.
    ASSERT_TRUE(file->ReplaceLast("Sector 1 of 1"));
    EXPECT_EQ(Contents(path), "earlier run\nSector 1 of 1" + std::string(kPlatformLineEnd));
}

TEST(LiveLogFile, RefusesWhatIsNoFileToWrite) {
    q7test::TempDir folder;
    for (const fs::path& path : {folder.Path(), folder.Path() / "missing" / "run.log"}) {
        const auto file = LiveLogFile::Open(path.string());
        ASSERT_FALSE(file) << path;
        EXPECT_NE(file.Message().find(path.string()), std::string::npos) << file.Message();
    }
}

// A file that can grow no more (a full disk, a size quota) fails the line that does not
// fit, and the file ends on the last whole line.
TEST(LiveLogFile, FailedLineIsTakenBack) {
    q7test::TempDir folder;
    const fs::path path = folder.Path() / "full.log";
    auto file = LiveLogFile::Open(path.string());
    ASSERT_TRUE(file) << file.Message();
    ASSERT_TRUE(file->Append("first"));

    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = was;
    small.rlim_cur = 10; // "first\n" fits, a second line of 12 bytes does not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status second = file->Append("second line");
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(second);
    EXPECT_EQ(second.Message().rfind("Cannot write " + path.string() + ": ", 0), 0u)
        << second.Message();
    EXPECT_EQ(Contents(path), "first" + std::string(kPlatformLineEnd));
}

} // namespace
} // namespace q7
