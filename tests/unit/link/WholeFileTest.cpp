// Whole-or-nothing file writes and bounded whole-file reads.

#include "link/WholeFile.h"

#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#if __has_include(<sys/stat.h>)
#include <sys/stat.h>
#endif

namespace q7 {
namespace {

namespace fs = std::filesystem;
using q7test::TempDir;

std::ptrdiff_t EntryCount(const fs::path& dir) {
    return std::distance(fs::directory_iterator(dir), {});
}

TEST(WriteFileWhole, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    const TempDir dir;
    const std::string target = dir.File("a.Q7Rom");
    EXPECT_EQ(WriteFileWhole(target, ByteString{1, 2, 3}), std::nullopt);
    EXPECT_EQ(WriteFileWhole(target, ByteString{9, 8}), std::nullopt);
    EXPECT_EQ(TempDir::Read(target), (ByteString{9, 8}));
    EXPECT_EQ(EntryCount(dir.Path()), 1);
    // An empty file is a file, not a failure.
    EXPECT_EQ(WriteFileWhole(target, ByteString{}), std::nullopt);
    EXPECT_TRUE(TempDir::Read(target).empty());
}

TEST(WriteFileWhole, AMissingFolderIsReportedAndNothingIsWritten) {
    const TempDir dir;
    const fs::path target = dir.Path() / "no-such-folder" / "a.Q7Rom";
    const auto error = WriteFileWhole(target.string(), ByteString{1});
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("does not exist"), std::string::npos) << *error;
    EXPECT_FALSE(fs::exists(target));
}

TEST(WriteFileWhole, AFolderInTheWayKeepsItsContent) {
    const TempDir dir;
    const fs::path target = dir.Path() / "taken";
    fs::create_directories(target / "inside");
    const auto error = WriteFileWhole(target.string(), ByteString{1});
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(target.string()), std::string::npos) << *error;
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // Only the folder itself: the temporary file was removed.
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(WriteFileWhole, APathWithoutAFileNameIsRefused) {
    const TempDir dir;
    const auto error = WriteFileWhole(dir.Path().string() + "/", ByteString{1});
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("no file name"), std::string::npos) << *error;
    EXPECT_EQ(EntryCount(dir.Path()), 0);
}

#if __has_include(<sys/stat.h>)
// The temporary file must not stay private to its owner once renamed into place: the
// umask decides, as for a file written directly.
TEST(WriteFileWhole, NewFilesGetTheUsualPermissions) {
    const TempDir dir;
    const mode_t mask = ::umask(022);
    const std::string target = dir.File("list.txt");
    const auto error = WriteFileWhole(target, ByteString{'x'});
    ::umask(mask);
    ASSERT_EQ(error, std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}
#endif

TEST(ReadFileWhole, ReadsEverythingUpToTheLimit) {
    const TempDir dir;
    ByteString bytes(70000); // more than one read block
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<Byte>(i * 7);
    const std::string path = dir.File("big.bin");
    TempDir::Write(path, bytes);

    std::string error;
    EXPECT_EQ(ReadFileWhole(path, error), bytes);
    EXPECT_EQ(ReadFileWhole(path, error, bytes.size()), bytes);
    EXPECT_EQ(ReadFileWhole(path, error, bytes.size() - 1), std::nullopt);
    EXPECT_NE(error.find("larger than 69999 bytes"), std::string::npos) << error;
}

TEST(ReadFileWhole, MissingFilesAndFoldersAreReported) {
    const TempDir dir;
    struct Case {
        const char* what;
        std::string path;
    };
    for (const Case& c : {Case{"missing", dir.File("none")}, Case{"folder", dir.Path().string()}}) {
        std::string error;
        EXPECT_EQ(ReadFileWhole(c.path, error), std::nullopt) << c.what;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
    }
}

} // namespace
} // namespace q7
