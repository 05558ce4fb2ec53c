// An installed copy (bin/ beside share/q7trellon/) keeps the user's files out of its
// program folder, even when the user could write there: the ROM list goes to the
// configuration folder and the script dialogs start in the documents folder.
#include "connection/RomList.h"
#include "link/DataFolder.h"
#include "q7test/TempDir.h"
#include "script/ScriptFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(InstalledLayout, UserFilesStayOutOfTheProgramFolder) {
    const q7test::TempDir dir;
    const fs::path prefix = dir.Path() / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "q7trellon" / "Disp" / "H");
    const std::string bin = (prefix / "bin").string() + "/";
    const std::string config = (dir.Path() / "config").string() + "/";
    const std::string documents = (dir.Path() / "documents").string();
    ASSERT_TRUE(q7::InstalledCopy(bin));

    const q7::RomListFiles list = q7::LocateRomList(bin, config);
    EXPECT_EQ(list.write, config + "RomList.txt");
    EXPECT_EQ(q7::ScriptFolder(bin, documents), (fs::path(documents) / "Trellon").string());
    EXPECT_FALSE(fs::exists(prefix / "bin" / "Trellon"));

    // A build folder (the data beside the programs) keeps them beside it.
    const fs::path build = dir.Path() / "build" / "bin";
    fs::create_directories(build / "Disp" / "H");
    EXPECT_FALSE(q7::InstalledCopy(build.string()));
    EXPECT_EQ(q7::LocateRomList(build.string() + "/", config).write,
              build.string() + "/RomList.txt");
}

} // namespace
