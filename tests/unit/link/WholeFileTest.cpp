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
    EXPECT_TRUE(WriteFileWhole(target, ByteString{1, 2, 3}).Ok());
    EXPECT_TRUE(WriteFileWhole(target, ByteString{9, 8}).Ok());
    EXPECT_EQ(TempDir::Read(target), (ByteString{9, 8}));
    EXPECT_EQ(EntryCount(dir.Path()), 1);
    // An empty file is a file, not a failure.
    EXPECT_TRUE(WriteFileWhole(target, ByteString{}).Ok());
    EXPECT_TRUE(TempDir::Read(target).empty());
}

TEST(WriteFileWhole, AMissingFolderIsReportedAndNothingIsWritten) {
    const TempDir dir;
    const fs::path target = dir.Path() / "no-such-folder" / "a.Q7Rom";
    const Status written = WriteFileWhole(target.string(), ByteString{1});
    ASSERT_FALSE(written);
    EXPECT_NE(written.Message().find("does not exist"), std::string::npos) << written.Message();
    EXPECT_FALSE(fs::exists(target));
}

TEST(WriteFileWhole, AFolderInTheWayKeepsItsContent) {
    const TempDir dir;
    const fs::path target = dir.Path() / "taken";
    fs::create_directories(target / "inside");
    const Status written = WriteFileWhole(target.string(), ByteString{1});
    ASSERT_FALSE(written);
    EXPECT_NE(written.Message().find(target.string()), std::string::npos) << written.Message();
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // Only the folder itself: the temporary file was removed.
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(WriteFileWhole, APathWithoutAFileNameIsRefused) {
    const TempDir dir;
    const Status written = WriteFileWhole(dir.Path().string() + "/", ByteString{1});
    ASSERT_FALSE(written);
    EXPECT_NE(written.Message().find("no file name"), std::string::npos) << written.Message();
    EXPECT_EQ(EntryCount(dir.Path()), 0);
}

#if __has_include(<sys/stat.h>)
// The temporary file must not stay private to its owner once renamed into place: the
// umask decides, as for a file written directly.
TEST(WriteFileWhole, NewFilesGetTheUsualPermissions) {
    const TempDir dir;
    const mode_t mask = ::umask(022);
    const std::string target = dir.File("list.txt");
    const Status written = WriteFileWhole(target, std::string_view("x"));
    ::umask(mask);
    ASSERT_TRUE(written) << written.Message();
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

    const Result<ByteString> all = ReadFileWhole(path);
    ASSERT_TRUE(all) << all.Message();
    EXPECT_EQ(*all, bytes);
    const Result<ByteString> upToLimit = ReadFileWhole(path, bytes.size());
    ASSERT_TRUE(upToLimit) << upToLimit.Message();
    EXPECT_EQ(*upToLimit, bytes);
    const Result<ByteString> tooLarge = ReadFileWhole(path, bytes.size() - 1);
    ASSERT_FALSE(tooLarge);
    EXPECT_NE(tooLarge.Message().find("larger than 69999 bytes"), std::string::npos)
        << tooLarge.Message();
}

TEST(ReadFileWhole, MissingFilesAndFoldersAreReported) {
    const TempDir dir;
    struct Case {
        const char* what;
        std::string path;
    };
    for (const Case& c : {Case{"missing", dir.File("none")}, Case{"folder", dir.Path().string()}}) {
        const Result<ByteString> read = ReadFileWhole(c.path);
        ASSERT_FALSE(read) << c.what;
        EXPECT_NE(read.Message().find(c.path), std::string::npos)
            << c.what << ": " << read.Message();
    }
}

} // namespace
} // namespace q7
