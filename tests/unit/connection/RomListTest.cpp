#include "connection/RomList.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::string>;

TEST(RomList, ReadsAnyLineEndAndWritesTenWithCrLf) {
    EXPECT_EQ(q7::ParseRomList("a.Q7Rom\r\nb.Q7Rom\nc.Q7Rom\rd.Q7Rom"),
              (Entries{"a.Q7Rom", "b.Q7Rom", "c.Q7Rom", "d.Q7Rom"}));
    EXPECT_EQ(q7::ParseRomList("\r\n\r\nonly\r\n"), (Entries{"only"}));
    EXPECT_TRUE(q7::ParseRomList("").empty());

    Entries fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.push_back("rom" + std::to_string(i));
    const std::string text = q7::RomListText(fifteen);
    EXPECT_EQ(q7::ParseRomList(text), Entries(fifteen.begin(), fifteen.begin() + 10));
    EXPECT_EQ(text.substr(0, 11), "rom0\r\nrom1\r");
    EXPECT_EQ(text.substr(text.size() - 6), "rom9\r\n");
}

TEST(RomList, DefaultEntryIsTheBundledImage) {
    EXPECT_EQ(q7::DefaultRomEntry("/opt/q7/"), "/opt/q7/Disp/H/Dv-128-K1.Q7Rom");
}

TEST(RomList, ChosenFileGoesToTheTop) {
    q7::RomListState list{{"a", "b"}, 1};
    q7::AddChosenFile(list, "/x/new.Q7Rom");
    EXPECT_EQ(list.entries, (Entries{"/x/new.Q7Rom", "a", "b"}));
    EXPECT_EQ(list.selected, 0);
}

struct LeaveCase {
    const char* name;
    q7::RomListState before;
    std::string editText;
    Entries entries;
    int selected;
};

class LeaveRomListTest : public testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveRomListTest, MovesTheSelectionToTheTop) {
    q7::RomListState list = GetParam().before;
    q7::LeaveRomList(list, GetParam().editText);
    EXPECT_EQ(list.entries, GetParam().entries);
    EXPECT_EQ(list.selected, GetParam().selected);
}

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
