// Whole-or-nothing file writes and bounded whole-file reads.

#include "link/WholeFile.h"

#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>

#if __has_include(<sys/stat.h>)
#include <sys/stat.h>
#endif

namespace q7 {
namespace {

namespace fs = std::filesystem;
using q7test::TempDir;

// Counts direct entries, including names that start with a dot, so a leftover temporary raises the
// number. The empty braces become the end iterator.
std::ptrdiff_t EntryCount(const fs::path& dir) {
    return std::distance(fs::directory_iterator(dir), {});
}

TEST(WriteFileWhole, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    const TempDir dir;
    const std::string target = dir.File("a.Q7Rom");
    EXPECT_TRUE(WriteFileWhole(target, ByteString{1, 2, 3}).Ok());
    // The second content is shorter than the first: a byte left over from the old file would show
    // up in the read.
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
    // The missing folder must not be created on the way either.
    EXPECT_FALSE(fs::exists(target));
}

TEST(WriteFileWhole, AFolderInTheWayKeepsItsContent) {
    const TempDir dir;
    const fs::path target = dir.Path() / "taken";
    // The folder is given content, so losing it or replacing it with a file would be noticed.
    fs::create_directories(target / "inside");
    const Status written = WriteFileWhole(target.string(), ByteString{1});
    ASSERT_FALSE(written);
    EXPECT_NE(written.Message().find(target.string()), std::string::npos) << written.Message();
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // Only the folder itself: the temporary file was removed.
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

#if __has_include(<sys/stat.h>)
TEST(WriteFileWhole, APipeOrDeviceIsNeverReplacedByAFile) {
    // Replacing it would put a regular file in place of a pipe, or of /dev/null for a
    // user allowed to write /dev.
    const TempDir dir;
    // Nobody reads from this pipe, so a write that simply opened it would block and hang the test
    // instead of failing it.
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = dir.Path() / "to-pipe";
    fs::create_symlink(fifo, link);
    // The link must be followed for the file type check, while the message names the path as the
    // caller gave it.
    for (const std::string& path : {fifo, link.string()}) {
        const Status written = WriteFileWhole(path, ByteString{1});
        ASSERT_FALSE(written) << path;
        EXPECT_EQ(written.Message(), "Cannot write " + path + ": not a regular file");
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
    // The pipe and the link, with no temporary beside them.
    EXPECT_EQ(EntryCount(dir.Path()), 2);
}
#endif

// The trailing slash leaves the file name part empty. The refusal has to come before a temporary
// is created, so the folder stays empty.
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
    // The umask belongs to the whole process. It is fixed so that the result is known, 0666
    // without 022 = 0644, and put back before the first ASSERT, which could leave the test early.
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

#if __has_include(<sys/stat.h>)
// Writing through a link must replace the file it points to. Renaming a temporary onto the link
// itself would leave a regular file there and the old content in real.bmp.
TEST(WriteFileWhole, ALinkStaysALinkAndAFileKeepsItsPermissions) {
    const TempDir dir;
    const std::string real = dir.File("real.bmp");
    ASSERT_TRUE(WriteFileWhole(real, ByteString{1}).Ok());
    ::chmod(real.c_str(), 0640);
    const std::string link = dir.File("link.bmp");
    // The target is relative, so it has to be resolved from the link's own folder and not from the
    // working directory.
    fs::create_symlink("real.bmp", link);
    ASSERT_TRUE(WriteFileWhole(link, ByteString{7, 7}).Ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileWhole(real).Value(), (ByteString{7, 7}));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // A replacement is a new file, so the old mode has to be carried over to it; 0640 differs from
    // the 0644 that a umask of 022 would give.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(dir.Path()), 2);
}
#endif

// A replacement streamed in pieces: nothing changes until it is committed, and an
// abandoned one leaves the old file and no trace.
TEST(FileReplacer, ReplacesOnlyOnCommit) {
    const TempDir dir;
    const std::string target = dir.File("log.txt");
    ASSERT_TRUE(WriteFileWhole(target, std::string_view("old")).Ok());
    {
        // The inner scope makes the destructor run before the checks that follow; it is the
        // destructor that discards the temporary.
        Result<FileReplacer> r = FileReplacer::Begin(target);
        ASSERT_TRUE(r.Ok()) << r.Message();
        ASSERT_TRUE(r->Write(ByteString{'n', 'e'}).Ok());
        EXPECT_EQ(ReadFileWhole(target).Value(), (ByteString{'o', 'l', 'd'}));
        // Dropped without a commit.
    }
    EXPECT_EQ(ReadFileWhole(target).Value(), (ByteString{'o', 'l', 'd'}));
    EXPECT_EQ(EntryCount(dir.Path()), 1);
    Result<FileReplacer> r = FileReplacer::Begin(target);
    ASSERT_TRUE(r.Ok());
    ASSERT_TRUE(r->Write(ByteString{'n', 'e'}).Ok());
    // Successive writes are joined in order, and the target receives them together at the commit.
    ASSERT_TRUE(r->Write(ByteString{'w'}).Ok());
    ASSERT_TRUE(r->Commit().Ok());
    EXPECT_EQ(ReadFileWhole(target).Value(), (ByteString{'n', 'e', 'w'}));
    EXPECT_EQ(EntryCount(dir.Path()), 1);
    EXPECT_FALSE(r->Commit().Ok()) << "a finished replacement cannot be committed again";
}

TEST(FileReplacer, ClearsOurOwnStaleTemporariesOnly) {
    const TempDir dir;
    const std::string target = dir.File("x.bmp");
    // The name of a temporary is a dot, the target's name, a dot, eight hex digits and a tilde.
    // Only the age separates stale from fresh, and only the target's name separates stale from
    // other.
    const fs::path stale = dir.Path() / ".x.bmp.0badf00d~";
    const fs::path fresh = dir.Path() / ".x.bmp.12345678~";
    const fs::path other = dir.Path() / ".y.bmp.0badf00d~";
    for (const fs::path& p : {stale, fresh, other})
        ASSERT_TRUE(WriteFileWhole(p.string(), ByteString{1}).Ok());
    // Set after all three files exist, since writing them gives them the current time. The file
    // clock is used because last_write_time expects its time points.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(stale, old);
    fs::last_write_time(other, old);
    // The clean-up is part of an ordinary write to x.bmp; no separate call is made.
    ASSERT_TRUE(WriteFileWhole(target, ByteString{2}).Ok());
    // A killed writer's leftover goes; a fresh one (a writer at work) and other names stay.
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));
}

// A device or a pipe would be read for ever (or block): refused before reading, like a
// file over the limit, whose size is known without reading it.
TEST(ReadFileWhole, RefusesWhatIsNotARegularFileAndOversizeFiles) {
    const TempDir dir;
    const std::string big = dir.File("big.bin");
    ASSERT_TRUE(WriteFileWhole(big, ByteString(100, 1)).Ok());
    // The limit is inclusive: 100 bytes are refused at 99 and accepted at 100.
    const auto oversize = ReadFileWhole(big, 99);
    ASSERT_FALSE(oversize.Ok());
    EXPECT_NE(oversize.Message().find(big), std::string::npos);
    EXPECT_TRUE(ReadFileWhole(big, 100).Ok());
    // Not every platform has this device, so the check is skipped where it is absent.
    if (fs::exists("/dev/zero")) {
        const auto zero = ReadFileWhole("/dev/zero");
        ASSERT_FALSE(zero.Ok());
        EXPECT_EQ(zero.Message(), "Cannot read /dev/zero: not a regular file");
    }
#if __has_include(<sys/stat.h>)
    // No writer has this pipe open, so a plain open for reading would block; the type must be
    // checked first.
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadFileWhole(fifo).Ok());
#endif
}

TEST(ReadFileWhole, ReadsEverythingUpToTheLimit) {
    const TempDir dir;
    // The content is a running pattern, so a block read twice or left out at an uneven offset
    // changes the comparison.
    ByteString bytes(70000); // more than one read block
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<Byte>(i * 7);
    const std::string path = dir.File("big.bin");
    // Written by the test helper and not by WriteFileWhole, so this test depends on the reader
    // alone.
    TempDir::Write(path, bytes);

    const Result<ByteString> all = ReadFileWhole(path);
    ASSERT_TRUE(all) << all.Message();
    EXPECT_EQ(*all, bytes);
    const Result<ByteString> upToLimit = ReadFileWhole(path, bytes.size());
    ASSERT_TRUE(upToLimit) << upToLimit.Message();
    EXPECT_EQ(*upToLimit, bytes);
    // One byte below the size is the first limit that fails, and the message names the limit,
    // 69999, not the file's size.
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
    // A folder can be opened on some systems, so it must be reported as an error and not come back
    // as an empty file.
    for (const Case& c : {Case{"missing", dir.File("none")}, Case{"folder", dir.Path().string()}}) {
        const Result<ByteString> read = ReadFileWhole(c.path);
        ASSERT_FALSE(read) << c.what;
        EXPECT_NE(read.Message().find(c.path), std::string::npos)
            << c.what << ": " << read.Message();
    }
}

} // namespace
} // namespace q7
