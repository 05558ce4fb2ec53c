/*
 * Checks StagedFile, which collects appended bytes and puts them in place of the target when
 * Commit is called. The tests repeat their steps with a buffer large enough for the contents and
 * one that overflows, because the two take different paths and must end alike. Every test works in
 * its own TempDir and lists the folder afterwards, so a leftover temporary file shows up as an
 * extra name.
 */
#include "link/StagedFile.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#if __has_include(<sys/stat.h>)
#include <sys/stat.h>
#endif

namespace q7 {
namespace {

using q7test::TempDir;

// Fills n bytes with seed, seed + 3, seed + 6 and so on, wrapping at 256. Different seeds give
// different parts, so a swapped or missing part changes the result.
ByteString Bytes(std::size_t n, Byte seed) {
    ByteString b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<Byte>(seed + i * 3);
    return b;
}

// Contents in memory and contents streamed through a temporary file end up the same,
// and only once committed.
TEST(StagedFile, CommitsWhatWasAppendedAndNothingBefore) {
    // The ten parts make 370 bytes: they fit in 1 MiB, but the first 37-byte part already exceeds
    // a buffer of 16.
    for (std::size_t buffer : {std::size_t{1} << 20, std::size_t{16}}) {
        TempDir dir;
        const std::string path = dir.WriteFile("out.bin", ByteString{'o', 'l', 'd'});
        ByteString all;
        {
            StagedFile file(path, buffer);
            for (int i = 0; i < 10; ++i) {
                const ByteString part = Bytes(37, static_cast<Byte>(i));
                all.insert(all.end(), part.begin(), part.end());
                ASSERT_TRUE(file.Append(part));
            }
            // Appending must not touch the target, even once the small buffer has spilled.
            EXPECT_EQ(TempDir::Read(path), (ByteString{'o', 'l', 'd'})) << buffer;
            ASSERT_TRUE(file.Commit()) << buffer;
            EXPECT_EQ(file.Size(), all.size());
        }
        EXPECT_EQ(TempDir::Read(path), all) << buffer;
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.bin"}) << buffer;
    }
}

TEST(StagedFile, AnAbandonedFileLeavesTheOldOneAndNoTrace) {
    TempDir dir;
    const std::string path = dir.WriteFile("out.bin", ByteString{'o', 'l', 'd'});
    {
        // 100 bytes overflow the buffer of 8, so there is streamed data for the destructor to
        // clear away when no Commit came.
        StagedFile file(path, 8);
        ASSERT_TRUE(file.Append(Bytes(100, 1)));
    }
    EXPECT_EQ(TempDir::Read(path), (ByteString{'o', 'l', 'd'}));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.bin"});
}

TEST(StagedFile, AMissingFolderFailsWithTheReason) {
    TempDir dir;
    for (std::size_t buffer : {std::size_t{1} << 20, std::size_t{8}}) {
        StagedFile file(dir.File("none/out.bin"), buffer);
        Status appended = file.Append(Bytes(20, 1));
        // The error may appear at Append or not until Commit, depending on the buffer. Either is
        // accepted as long as the reason is given.
        Status committed = appended ? file.Commit() : appended;
        EXPECT_FALSE(committed) << buffer;
        EXPECT_NE(committed.Message().find("does not exist"), std::string::npos)
            << committed.Message();
    }
}

#if __has_include(<sys/stat.h>)
// Contents held in memory and contents streamed past the buffer meet a target by the same
// rules: a pipe stays a pipe, a link stays a link, a private file stays private.
TEST(StagedFile, EveryTargetIsTreatedAlikeWhateverTheSize) {
    namespace fs = std::filesystem;
    for (std::size_t buffer : {std::size_t{1} << 20, std::size_t{8}}) {
        TempDir dir;
        const std::string fifo = dir.File("pipe");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string toFifo = dir.File("to-pipe");
        fs::create_symlink("pipe", toFifo);
        for (const std::string& path : {fifo, toFifo}) {
            StagedFile file(path, buffer);
            Status appended = file.Append(Bytes(100, 1));
            Status committed = appended ? file.Commit() : appended;
            ASSERT_FALSE(committed) << path << " " << buffer;
            // The message names the path the caller passed, so for the link it is the link's name
            // and not the pipe's.
            EXPECT_EQ(committed.Message(), "Cannot write " + path + ": not a regular file");
            EXPECT_TRUE(fs::is_fifo(fifo));
        }

        const std::string real = dir.WriteFile("real.bin", ByteString{'o', 'l', 'd'});
        ::chmod(real.c_str(), 0600);
        const std::string link = dir.File("link.bin");
        fs::create_symlink("real.bin", link);
        for (const std::string& path : {real, link}) {
            StagedFile file(path, buffer);
            ASSERT_TRUE(file.Append(Bytes(100, 2)));
            ASSERT_TRUE(file.Commit()) << path << " " << buffer;
            // Read through the real file even when the link was written, which proves the data
            // reached the link's target.
            EXPECT_EQ(TempDir::Read(real), Bytes(100, 2));
            struct stat st {};
            ASSERT_EQ(::stat(real.c_str(), &st), 0);
            // The mask keeps the permission bits and drops the file type. The new contents must
            // keep mode 0600 and not take a default mode.
            EXPECT_EQ(st.st_mode & 07777, 0600u) << path << " " << buffer;
        }
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(dir.Files(),
                  (std::vector<std::string>{"link.bin", "pipe", "real.bin", "to-pipe"}))
            << buffer;
    }
}
#endif

} // namespace
} // namespace q7
