#pragma once
// The write-and-verify tests of the module's card: raw sectors, single bytes, FAT files
// with a range of handshake block sizes, and one FAT file built by appending. Each writes
// pseudo-random data through the module, reads it back and counts the differences; the
// results go to the log, the bar and message boxes.
//
// None starts without a module: with no port there is nothing to verify, and an answer
// left over from an earlier command would pass for an acknowledgement.

#include "diagnostics/TestRandom.h"
#include "link/Engine.h"
#include "link/LogModel.h"
#include "link/Progress.h"
#include "link/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

struct TestRun {
    Engine& engine;
    TestRandom& random;
    ProgressSink& progress;
    LineLog log;
};

struct TestOutcome {
    enum class Kind {
        NotStarted, // no module, or the user said No
        Passed,
        VerifyFailed, // everything went through, but the data differ
        Aborted,      // a write or read failed, or the test was stopped
    };
    Kind kind = Kind::NotStarted;
    std::int64_t errors = 0;
    // The file tests' private folder when it was kept (a failure), else empty.
    std::string keptFolder;
};

inline constexpr int kSectorTestMax = 500;
inline constexpr int kByteTestMax = 50000;
inline constexpr int kFileTestMin = 3;
inline constexpr int kFileTestMax = 51;
// Sector numbers are drawn below this, byte addresses below kByteTestSpan.
inline constexpr std::uint32_t kSectorTestSpan = 20480;
inline constexpr std::uint32_t kByteTestSpan = 10485760;

// The line a test or diagnostic logs instead of starting without a module.
std::string NoModuleLine(std::string_view title);

// Asked before the raw tests when the card holds a FAT file system (the first sector and
// byte they draw are always 0: its boot sector).
inline constexpr std::string_view kBootSectorQuestion =
    "The card holds a FAT file system. This test writes raw sectors at random places, "
    "always starting with sector 0, the card's boot sector: the file system and the files "
    "on it may be lost.\nDo you want to run the test anyway?";

// cardHasFat: the card status showed FAT (the boot-sector question is asked first).
TestOutcome WriteRandomSectors(TestRun& run, int sectors, bool cardHasFat);
TestOutcome WriteRandomBytes(TestRun& run, int bytes, bool cardHasFat);

// fastSpeed: the speed entry is one of the fast ones; otherwise the user is asked,
// naming speedEntry. The local files live in a private folder under the system's
// temporary folder, removed after a clean pass and kept (its path logged) otherwise.
TestOutcome WriteRandomFatFiles(TestRun& run, int files, bool fastSpeed,
                                std::string_view speedEntry);
TestOutcome AppendRandomFatFiles(TestRun& run, bool fastSpeed, std::string_view speedEntry);

// The speed entries at which the file tests do not ask first.
bool IsFastSpeedEntry(std::string_view entry);

// The file test's handshake block sizes: 0, 1, then i × 50 / (n − 1) rounded to the
// nearest integer, halves to even, for i = 2 .. n − 1.
std::vector<int> FileTestBlockSizes(int files);

// What the slow-speed question adds: how many files (or parts: `unit`), the bytes each
// way on average and the time those take at `baud` (ten bits a byte, handshakes not
// counted). baud 0: no time.
std::string FileTestEstimateText(const std::vector<int>& blockSizes, int baud,
                                 std::string_view unit = "file");

// The file test's sizes for those block sizes, one draw each in file order.
std::vector<std::uint32_t> DrawFileSizes(TestRandom& random, const std::vector<int>& blockSizes);

// Compares two files in steps of 1024 bytes: a step whose two counts differ is one error,
// and each differing position below the shorter count is one more; it ends when either
// file ends. A file that cannot be read fails with the reason.
Result<std::int64_t> CompareTestFiles(const std::string& written, const std::string& readBack);

} // namespace q7
