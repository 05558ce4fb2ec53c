// The bundled data is found beside the executables of a build folder and in
// share/q7trellon/ of an installed copy, and the ROM and demo paths follow it.
#include "link/DataFolder.h"
#include "q7test/TempDir.h"
#include "sim/RomImage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace q7 {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, BuildFolderInstalledPrefixOrNeither) {
    q7test::TempDir dir;
    const fs::path build = dir.Path() / "build" / "bin";
    fs::create_directories(build / "Disp" / "H");
    const fs::path prefix = dir.Path() / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "q7trellon" / "Disp" / "H");
    const fs::path bare = dir.Path() / "bare" / "bin";
    fs::create_directories(bare);

    EXPECT_EQ(DataFolder(build.string()), build.string() + "/");
    EXPECT_EQ(DataFolder((prefix / "bin").string() + "/"),
              (prefix / "share" / "q7trellon").string() + "/");
    EXPECT_EQ(DataFolder(bare.string()), bare.string() + "/");
    EXPECT_EQ(DataFolder(""), "");

    EXPECT_EQ(BundledRomPath((prefix / "bin").string(), "Dv-128-K1.Q7Rom"),
              (prefix / "share" / "q7trellon" / "Disp" / "H" / "Dv-128-K1.Q7Rom").string());
    EXPECT_EQ(BundledDemoPath(build.string()), build.string() + "/Demo/demo.Q7ScrpObj");
    // One demo per class that draws; a class without a display gets the class-0 one.
    EXPECT_EQ(BundledDemoPath(build.string(), 1), build.string() + "/Demo/demo-class1.Q7ScrpObj");
    EXPECT_EQ(BundledDemoPath(build.string(), 2), build.string() + "/Demo/demo-class2.Q7ScrpObj");
    EXPECT_EQ(BundledDemoPath(build.string(), 4), build.string() + "/Demo/demo.Q7ScrpObj");
}

} // namespace
} // namespace q7
