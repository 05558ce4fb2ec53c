// The speaker's tone output loaded on the first note from the tool folder, as the window
// and the runner load it; without the module a note is silent and still lasts its time.

#include "platform/ToneModule.h"
#include "platform/LoadedModule.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct FolderCase {
    const char* name;
    std::vector<std::string> folders;
    bool loads;
};

class ToneModuleFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ToneModuleFolders, FirstNoteLoadsOrStaysSilentForItsTime) {
    const FolderCase& c = GetParam();
    q7::LoadedToneOutput tone(c.folders);
    EXPECT_TRUE(tone.LoadError().empty()); // nothing is tried before the first note
    const auto start = std::chrono::steady_clock::now();
    tone.Tone(440, 20);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(tone.LoadError().empty(), c.loads) << tone.LoadError();
    EXPECT_GE(elapsed, std::chrono::milliseconds(20));
    tone.Tone(440, 0); // a second note does not load again, and a zero note is nothing
    EXPECT_EQ(tone.LoadError().empty(), c.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToneModuleFolders,
    ::testing::Values(FolderCase{"InTheToolFolder", q7::ModuleFolders(Q7_TEST_TOOL_DIR), true},
                      FolderCase{"AfterAFolderWithout", {"/nonexistent/", Q7_TEST_TOOL_DIR}, true},
                      FolderCase{"Missing", {"/nonexistent/"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
