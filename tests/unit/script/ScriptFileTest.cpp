/*
 * Checks saving, loading and clearing scripts against real files in a temporary folder, with fake
 * prompts in place of dialogs. Commands sent through the engine fill the recording, while loading
 * fills a separate buffer that gets ready to run, and the tests watch that neither disturbs the
 * other. Prompt answers have to be queued before the call that asks for them. Failure cases check
 * the disk as well as the buffers, so leftovers and lost content both show.
 */
#include "q7test/TempDir.h"

#include "q7test/Fakes.h"
#include "script/ScriptFile.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

namespace fs = std::filesystem;
using q7test::FakeWorld;
using q7test::TempDir;

// GoogleTest builds a new fixture for each test, so each starts with an empty folder, an empty
// recording and no queued answers.
class ScriptFiles : public ::testing::Test {
  protected:
    FakeWorld w;
    // Refers into w and therefore has to be declared after it, since members are initialised in
    // the order of declaration.
    Engine& e = w.engine;
    TempDir dir;

    // Sending is how the tests record: the bytes of the command end up at the end of
    // w.script.recorded.
    void Send(const ByteString& command) { e.sendcmd(command, SendOptions{}, w.log.Sink()); }
    // Queues the chosen name first, because SaveScript asks for it during the call.
    bool Save(const std::string& name) {
        w.prompts.fileAnswers.push_back(dir.File(name));
        return SaveScript(w.script, w.prompts, dir.Path().string());
    }
    bool Load(const std::string& path) {
        w.prompts.fileAnswers.push_back(path);
        return LoadScript(w.script, w.prompts, dir.Path().string());
    }
    std::vector<std::string> FilesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        // The order of a directory_iterator is unspecified, so the names are sorted to be
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ScriptFiles, StartUpDisplay) {
    const ScriptDisplay& d = w.script.display;
    EXPECT_EQ(d.currentAddress, "Current Address: 0");
    EXPECT_EQ(d.counter, "Counter: 0");
    EXPECT_EQ(d.address, "No Script Loaded");
    EXPECT_EQ(d.indicator, Indicator::Red);
    EXPECT_FALSE(d.runEnabled || d.stepEnabled || d.pauseEnabled);
}

TEST_F(ScriptFiles, SaveAppendsExitAndKeepsIt) {
    Send({'E'});
    EXPECT_EQ(w.script.display.currentAddress, "Current Address: 1");
    ASSERT_TRUE(Save("one.Q7ScrpObj"));
    EXPECT_EQ(w.prompts.fileTitles.back(), "Enter filename to save script object to");
    EXPECT_EQ(TempDir::Read(dir.File("one.Q7ScrpObj")), (ByteString{0x45, 0x0C}));

    // Each save appends its own 0x0C to the recording, even when one already stands at the end.
    ASSERT_TRUE(Save("two.Q7ScrpObj"));
    EXPECT_EQ(TempDir::Read(dir.File("two.Q7ScrpObj")), (ByteString{0x45, 0x0C, 0x0C}));
    // The label is not refreshed by saving; recording goes on after the 0x0C.
    EXPECT_EQ(w.script.display.currentAddress, "Current Address: 1");
    Send({'E'});
    EXPECT_EQ(w.script.recorded, (ByteString{0x45, 0x0C, 0x0C, 0x45}));
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"one.Q7ScrpObj", "two.Q7ScrpObj"}));
}

TEST_F(ScriptFiles, ExtensionIsReplaced) {
    // Only the part after the last dot is replaced, so "a.b.c" keeps its "a.b".
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"demo.txt", "demo.Q7ScrpObj"},
                 {"plain", "plain.Q7ScrpObj"},
                 {"a.b.c", "a.b.Q7ScrpObj"},
                 {"kept.Q7ScrpObj", "kept.Q7ScrpObj"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScriptFileName(dir.File(c.chosen)), dir.File(c.written)) << c.chosen;
    }
    Send({'E'});
    ASSERT_TRUE(Save("demo.txt"));
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"demo.Q7ScrpObj"}));
}

TEST_F(ScriptFiles, CancelledSaveChangesNothing) {
    Send({'E'});
    // Called directly with no answer queued, which the fake prompt treats as a cancelled dialog.
    // The exit must not be appended in that case.
    EXPECT_FALSE(SaveScript(w.script, w.prompts, dir.Path().string()));
    EXPECT_EQ(w.script.recorded, ByteString{0x45});
    EXPECT_TRUE(FilesInDir().empty());
}

TEST_F(ScriptFiles, NewExtensionDoesNotReplaceAnotherFileUnasked) {
    TempDir::Write(dir.File("demo.Q7ScrpObj"), {0x01, 0x02});
    Send({'E'});
    // The file chosen was demo.txt, so a file dialog could not have asked about the existing
    // demo.Q7ScrpObj. The save has to ask itself and keep the file on a no.
    w.prompts.questionAnswers.push_back(false);
    EXPECT_FALSE(Save("demo.txt"));
    ASSERT_EQ(w.prompts.questions.size(), 1u);
    EXPECT_EQ(TempDir::Read(dir.File("demo.Q7ScrpObj")), (ByteString{0x01, 0x02}));

    w.prompts.questionAnswers.push_back(true);
    EXPECT_TRUE(Save("demo.txt"));
    // A single 0x0C shows that the refused save before it had not yet added the exit.
    EXPECT_EQ(TempDir::Read(dir.File("demo.Q7ScrpObj")), (ByteString{0x45, 0x0C}));
}

TEST_F(ScriptFiles, FailedWriteLeavesNoPartialFile) {
    // A folder in the way of the target: the rename fails, the old content stays.
    fs::create_directory(dir.File("taken.Q7ScrpObj"));
    Send({'E'});
    EXPECT_FALSE(Save("taken.Q7ScrpObj"));
    ASSERT_EQ(w.prompts.messages.size(), 1u);
    EXPECT_NE(w.prompts.messages[0].find("taken.Q7ScrpObj"), std::string::npos);
    // The complete listing would also reveal a temporary file left behind by the failed rename.
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"taken.Q7ScrpObj"}));
    EXPECT_TRUE(fs::is_directory(dir.File("taken.Q7ScrpObj")));
    // The exit is in the buffer already, as after any save.
    EXPECT_EQ(w.script.recorded, (ByteString{0x45, 0x0C}));

    // Cleared so that the count below belongs to the second failure alone.
    w.prompts.messages.clear();
    EXPECT_FALSE(Save("missing/folder.Q7ScrpObj"));
    EXPECT_EQ(w.prompts.messages.size(), 1u);
}

TEST_F(ScriptFiles, ClearEmptiesOnlyTheRecording) {
    TempDir::Write(dir.File("s.Q7ScrpObj"), {0x45, 0x0C});
    ASSERT_TRUE(Load(dir.File("s.Q7ScrpObj")));
    // Recorded after the load, so both buffers hold something and clearing the wrong one would be
    // noticed.
    Send({'E'});
    ClearScript(w.script);
    EXPECT_TRUE(w.script.recorded.empty());
    EXPECT_EQ(w.script.display.currentAddress, "Current Address: 0");
    EXPECT_EQ(w.script.loaded, (ByteString{0x45, 0x0C}));
    EXPECT_EQ(w.script.status, ScriptStatus::Loaded);
}

TEST_F(ScriptFiles, LoadMakesTheScriptReady) {
    TempDir::Write(dir.File("demo.Q7ScrpObj"), {0x08, 0x05, 0x0C});
    // A recording, a counter of 9 and a position of 7 are set up first, so the test can tell what
    // the load resets from what it leaves alone.
    Send({'E'});
    w.script.SetCounter(9);
    w.script.nextPos = 7;
    ASSERT_TRUE(Load(dir.File("demo.Q7ScrpObj")));
    EXPECT_EQ(w.prompts.fileTitles.back(), "Enter filename to load script object from");
    const ScriptBuffer& s = w.script;
    EXPECT_EQ(s.loaded, (ByteString{0x08, 0x05, 0x0C}));
    // Positions count from 1 while the displayed address counts from 0, so a fresh script has
    // nextPos 1 and "Address: 0".
    EXPECT_EQ(s.nextPos, 1);
    EXPECT_EQ(s.counter, 0);
    EXPECT_EQ(s.status, ScriptStatus::Loaded);
    EXPECT_EQ(s.display.address, "Address: 0");
    EXPECT_EQ(s.display.counter, "Counter: 0");
    EXPECT_EQ(s.display.name, "demo");
    EXPECT_EQ(s.display.indicator, Indicator::Yellow);
    EXPECT_TRUE(s.display.runEnabled && s.display.stepEnabled && s.display.pauseEnabled);
    EXPECT_EQ(s.recorded, ByteString{0x45});
}

TEST_F(ScriptFiles, FailedOrCancelledLoadKeepsTheOldScript) {
    TempDir::Write(dir.File("good.Q7ScrpObj"), {0x0C});
    ASSERT_TRUE(Load(dir.File("good.Q7ScrpObj")));
    // Moved off the start, so a failed load that reset the position would show.
    w.script.nextPos = 2;

    EXPECT_FALSE(LoadScript(w.script, w.prompts, dir.Path().string())); // cancelled
    // A missing file and a folder given as a file must both fail, with exactly one message each.
    for (const std::string& bad : {dir.File("absent.Q7ScrpObj"), dir.Path().string()}) {
        w.prompts.messages.clear();
        EXPECT_FALSE(Load(bad)) << bad;
        EXPECT_EQ(w.prompts.messages.size(), 1u) << bad;
    }
    EXPECT_EQ(w.script.loaded, ByteString{0x0C});
    EXPECT_EQ(w.script.nextPos, 2);
    EXPECT_EQ(w.script.display.name, "good");
}

TEST_F(ScriptFiles, ScriptFolderBesideTheToolOrInDocuments) {
    const fs::path tool = dir.Path() / "tool";
    const fs::path docs = dir.Path() / "docs";
    fs::create_directories(tool);
    fs::create_directories(docs);
    EXPECT_EQ(ScriptFolder(tool.string(), docs.string()), (tool / "Trellon").string());
    EXPECT_TRUE(fs::is_directory(tool / "Trellon"));

    // A tool "folder" that cannot hold a subfolder sends the scripts to the documents.
    TempDir::Write(dir.File("notafolder"), {0x00});
    EXPECT_EQ(ScriptFolder(dir.File("notafolder"), docs.string()), (docs / "Trellon").string());
    // With neither place usable the result is an empty string, which callers have to expect.
    EXPECT_EQ(ScriptFolder(dir.File("notafolder"), ""), "");
}

} // namespace
} // namespace q7
