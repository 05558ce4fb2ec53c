/*
 * Checks the image list from its text form up to the rules for where it is stored and how a dialog
 * reorders it. Parsing and writing are tested on strings, then reading on real files in a
 * temporary folder. The choice of folder is tested twice: once through the file system, and once
 * as a pure decision on flags that a test cannot always set up on disk. The reordering tests work
 * on a list state, which pairs the entries with a zero-based selection where -1 means none.
 */
#include "connection/RomList.h"

#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Entries = std::vector<std::string>;

TEST(RomList, ReadsAnyLineEndAndWritesTenWithCrLf) {
    // CR LF, a lone LF and a lone CR each end one entry, and the last entry needs no line end.
    EXPECT_EQ(q7::ParseRomList("a.Q7Rom\r\nb.Q7Rom\nc.Q7Rom\rd.Q7Rom"),
              (Entries{"a.Q7Rom", "b.Q7Rom", "c.Q7Rom", "d.Q7Rom"}));
    // Blank lines are dropped, so they never become empty entries.
    EXPECT_EQ(q7::ParseRomList("\r\n\r\nonly\r\n"), (Entries{"only"}));
    EXPECT_TRUE(q7::ParseRomList("").empty());

    Entries fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.push_back("rom" + std::to_string(i));
    const std::string text = q7::RomListText(fifteen);
    // Only the first ten survive: rom10 to rom14 are cut when the text is written.
    EXPECT_EQ(q7::ParseRomList(text), Entries(fifteen.begin(), fifteen.begin() + 10));
    // "rom0" with its CR LF takes 6 characters and "rom1" with its CR takes 5, which makes the 11
    // compared here.
    EXPECT_EQ(text.substr(0, 11), "rom0\r\nrom1\r");
    EXPECT_EQ(text.substr(text.size() - 6), "rom9\r\n");
}

TEST(RomList, DefaultEntryIsTheBundledImage) {
    // The tool folder is passed with its trailing slash, as the entry path is joined straight onto
    // it.
    EXPECT_EQ(q7::DefaultRomEntry("/opt/q7/"), "/opt/q7/Disp/H/Dv-128-K1.Q7Rom");
}

TEST(RomList, ReadingANoFileIsAnEmptyListAndAnUnreadableOneFails) {
    const q7test::TempDir dir;
    const std::string path = dir.File("RomList.txt");
    // The file has not been written yet: that counts as success with no entries, which a first run
    // relies on.
    const auto none = q7::ReadRomList(path);
    ASSERT_TRUE(none) << none.Message();
    EXPECT_TRUE(none->empty());

    q7test::TempDir::Write(path, {'a', '\r', '\n', 'b', '\n'});
    const auto two = q7::ReadRomList(path);
    ASSERT_TRUE(two) << two.Message();
    EXPECT_EQ(*two, (Entries{"a", "b"}));

    std::filesystem::create_directories(dir.Path() / "folder");
    // A folder in place of the file exists but cannot be read as a list, so this must fail rather
    // than look like an empty list. The message has to name the path.
    const auto folder = q7::ReadRomList(dir.File("folder"));
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.Message().find(dir.File("folder")), std::string::npos) << folder.Message();
}

// Only where the folders are writable can be set up here (a test may run with every
// right); the choice between the folders is ChooseRomListFiles's, tested below.
TEST(RomList, LocatedBesideAWritableToolFolder) {
    const q7test::TempDir dir;
    const std::string tool = dir.Path().string() + "/";
    const q7::RomListFiles files = q7::LocateRomList(tool, dir.File("config"));
    EXPECT_EQ(files.read, tool + "RomList.txt");
    EXPECT_EQ(files.write, tool + "RomList.txt");

    // A tool folder that is not there is not writable: the configuration folder takes
    // the writes, and the reads once it holds a list.
    const std::string gone = dir.File("gone") + "/";
    const std::string config = dir.Path().string() + "/config/";
    // The configuration folder is given without a trailing slash here and with one further down;
    // both must lead to the same file.
    const q7::RomListFiles moved = q7::LocateRomList(gone, dir.File("config"));
    // Neither list exists at this point, and the read path still names the tool folder.
    EXPECT_EQ(moved.read, gone + "RomList.txt");
    EXPECT_EQ(moved.write, config + "RomList.txt");
    std::filesystem::create_directories(config);
    q7test::TempDir::Write(config + "RomList.txt", {'x', '\n'});
    EXPECT_EQ(q7::LocateRomList(gone, config).read, config + "RomList.txt");
}

TEST(RomList, ChosenFileGoesToTheTop) {
    // Entry "b" is selected before the call; the chosen file takes over the selection.
    q7::RomListState list{{"a", "b"}, 1};
    q7::AddChosenFile(list, "/x/new.Q7Rom");
    EXPECT_EQ(list.entries, (Entries{"/x/new.Q7Rom", "a", "b"}));
    EXPECT_EQ(list.selected, 0);
}

struct LeaveCase {
    // Becomes part of the test name, so it must be unique in the suite and hold only letters,
    // digits or underscores.
    const char* name;
    q7::RomListState before;
    std::string editText;
    Entries entries;
    int selected;
};

class LeaveRomListTest : public testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveRomListTest, MovesTheSelectionToTheTop) {
    q7::RomListState list = GetParam().before;
    // With "c" selected at index 2 of a, b, c, d, it moves to index 0 and the others keep their
    // order. The edit text equals an entry there, so nothing is added.
    q7::LeaveRomList(list, GetParam().editText);
    EXPECT_EQ(list.entries, GetParam().entries);
    EXPECT_EQ(list.selected, GetParam().selected);
}

// With nothing selected, a typed text becomes the top entry, while an empty one leaves both the
// list and the -1 alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeaveRomListTest,
    testing::Values(
        LeaveCase{"ThirdSelected", {{"a", "b", "c", "d"}, 2}, "c", {"c", "a", "b", "d"}, 0},
        LeaveCase{"FirstSelectedUnchanged", {{"a", "b"}, 0}, "a", {"a", "b"}, 0},
        // A typed path with an entry selected is added but the selection stays
        // on that entry, which moves up.
        LeaveCase{"TypedWhileSelected", {{"a", "b"}, 1}, "typed", {"b", "a", "typed"}, 0},
        LeaveCase{"TypedWithoutSelection", {{"a", "b"}, -1}, "new", {"new", "a", "b"}, 0},
        LeaveCase{"EmptyWithoutSelection", {{"a"}, -1}, "", {"a"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct FilesCase {
    const char* name;
    bool toolWritable;
    std::string configFolder;
    // Matters only when the tool folder is read-only: it decides where the list is read from, not
    // where it is written.
    bool configListExists;
    std::string read;
    std::string write;
};

class RomListFilesTest : public testing::TestWithParam<FilesCase> {};

TEST_P(RomListFilesTest, ReadsAndWritesWhereTheToolFolderAllows) {
    const FilesCase& c = GetParam();
    const q7::RomListFiles files =
        q7::ChooseRomListFiles("/opt/q7/", c.toolWritable, c.configFolder, c.configListExists);
    EXPECT_EQ(files.read, c.read);
    EXPECT_EQ(files.write, c.write);
}

// A writable tool folder wins even if the configuration folder already holds a list. With no
// configuration folder at all, both paths fall back to the tool folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, RomListFilesTest,
    testing::Values(FilesCase{"WritableToolFolder", true, "/home/u/.config/q7/", true,
                              "/opt/q7/RomList.txt", "/opt/q7/RomList.txt"},
                    FilesCase{"ReadOnlyWithOwnList", false, "/home/u/.config/q7/", true,
                              "/home/u/.config/q7/RomList.txt", "/home/u/.config/q7/RomList.txt"},
                    // First run of an installed copy: the shipped list until the user has one.
                    FilesCase{"ReadOnlyShippedList", false, "/home/u/.config/q7/", false,
                              "/opt/q7/RomList.txt", "/home/u/.config/q7/RomList.txt"},
                    FilesCase{"NoConfigFolder", false, "", false, "/opt/q7/RomList.txt",
                              "/opt/q7/RomList.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
