/*
 * Tests the module's card by writing random data, reading it back and counting the differences.
 * The sector and byte tests address the card directly: they draw distinct positions, write them in
 * one pass and read them back in the same order in a second. The file tests create random files in
 * a private local folder, send them through the FAT transfers, read the result into new local
 * files and compare the two sets. TestRun carries the engine, log, progress bar and random source
 * through every step. A test that is declined or cannot start returns a default TestOutcome, while
 * one broken off midway reports Aborted.
 */
#include "diagnostics/CardVerify.h"

#include "card/FatCommands.h"
#include "card/FatExchange.h"
#include "card/FatFileRead.h"
#include "card/FatFileWrite.h"
#include "card/RawCardCommands.h"
#include "card/SectorReader.h"
#include "link/LineExchange.h"
#include "link/WholeFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace q7 {
namespace {

// The folder field stays empty here; FileTest::Keep is what fills it.
TestOutcome Ended(TestOutcome::Kind kind, std::int64_t errors = 0) {
    return TestOutcome{kind, errors, {}};
}

TestOutcome Abort(TestRun& run, std::string_view line) {
    run.log.Append(line);
    run.progress.SetColour(ProgressColour::Red);
    return Ended(TestOutcome::Kind::Aborted);
}

// Stopped (Stop, the window closing) or the device gone: the test ends with one line.
bool Interrupted(Engine& engine) {
    // The order matters for cost and effect: CheckDeviceLost runs just when no stop is requested
    // and the port still counts as open.
    return engine.StopRequested() || !engine.PortOpen() || engine.CheckDeviceLost();
}

constexpr std::string_view kStoppedLine = "Test stopped: the link was stopped or lost";

std::string Step(std::string_view what, std::size_t k, std::uint32_t at) {
    // Step("Writing Sector ", 3, 70000) gives "Writing Sector 3(70000)": the running index, then
    // the place on the card.
    return std::string(what) + std::to_string(k) + "(" + std::to_string(at) + ")";
}

// n distinct draws below span, in the order drawn.
std::vector<std::uint32_t> DistinctDraws(TestRandom& random, int n, std::uint32_t span) {
    std::vector<std::uint32_t> drawn;
    std::set<std::uint32_t> seen;
    // Repeats are drawn again, so span must be at least n or the loop cannot end. Distinct
    // positions matter to the tests: a second write to the same place would replace the first,
    // whose verify would then report errors on a sound card.
    while (drawn.size() < static_cast<std::size_t>(n)) {
        const std::uint32_t v = random.Draw(span);
        if (seen.insert(v).second)
            drawn.push_back(v);
    }
    return drawn;
}

Byte RawDataByte(TestRandom& random) {
    // The draw lies in 0 to 512 and the cast keeps its low eight bits, so 256 and 512 both become
    // 0 and 257 becomes 1. Every byte value can occur, with 0 slightly more often than the rest.
    return static_cast<Byte>(random.Draw(513));
}

bool StartRawTest(TestRun& run, std::string_view title, bool cardHasFat) {
    if (!run.engine.PortOpen()) {
        run.log.Append(NoModuleLine(title));
        return false;
    }
    // The question is put when the card holds a FAT, since raw writes can overwrite it; without
    // one the test starts at once.
    return !cardHasFat || run.engine.GetPrompts().QuestionDefaultNo(kBootSectorQuestion);
}

std::string VerifyLine(std::int64_t errors) {
    return "Verify failed " + std::to_string(errors) + " errors found";
}

} // namespace

std::string NoModuleLine(std::string_view title) {
    return std::string(title) + " <No Display>";
}

TestOutcome WriteRandomSectors(TestRun& run, int sectors, bool cardHasFat) {
    Engine& engine = run.engine;
    if (!StartRawTest(run, "Write Random Sectors + Verify", cardHasFat))
        return {};
    // Zero or a negative count still tests one sector.
    const int n = std::clamp(sectors, 1, kSectorTestMax);
    // Lives until the function returns, so it covers the early aborts too.
    BusyScope busy(engine.GetPrompts());
    run.progress.SetColour(ProgressColour::Lime);
    // Adds an empty line for the first RewriteLast to replace; without it the last line of
    // whatever was logged before would be overwritten.
    run.log.Append("");
    // One step per sector written and one per sector read back.
    run.progress.SetMaximum(2 * n);
    run.progress.SetPosition(0);
    const std::vector<std::uint32_t> numbers = DistinctDraws(run.random, n, kSectorTestSpan);
    // One flat buffer: the data of the k-th drawn sector starts at k * kSectorBytes. The verify
    // pass relies on the same index.
    ByteString data(static_cast<std::size_t>(n) * kSectorBytes);
    for (Byte& b : data)
        b = RawDataByte(run.random);

    std::int64_t position = 0;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const std::uint32_t s = numbers[k];
        run.log.RewriteLast(Step("Writing Sector ", k, s));
        engine.ProcessEvents();
        if (Interrupted(engine))
            return Abort(run, kStoppedLine);
        const std::span<const Byte> sector(data.data() + k * kSectorBytes, kSectorBytes);
        // The sector number travels as two 16-bit halves: 70000 is sent as 1 and 4464, since 1 *
        // 65536 + 4464 = 70000.
        const BuiltCommand write = BuildWriteSector(s >> 16, s & 0xFFFF, sector);
        // The transaction's line takes the progress line's place and stays in the log; the
        // progress line follows it.
        const Transaction t = engine.sendcmd(write.bytes, SendOptions{}, run.log.rewriteLast);
        run.log.Append(Step("Writing Sector ", k, s) + " " + Decoderesp(t));
        // 0x06 is the ASCII ACK. The empty test has to come before reply[0] is read.
        if (!t.moduleAsked || t.reply.empty() || t.reply[0] != 0x06)
            return Abort(run, "Write Sector failed");
        engine.ProcessEvents();
        run.progress.SetPosition(++position);
    }
    // Replaces the progress line of the last sector. The transaction lines above it stay, one for
    // each sector written.
    run.log.RewriteLast("Writing " + std::to_string(n) + " Sector(s) - Done");
    // A fresh line for the reading pass to rewrite, so the summary of the writing pass is kept.
    run.log.Append("");

    std::int64_t errors = 0;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const std::uint32_t s = numbers[k];
        run.log.RewriteLast(Step("Reading Sector ", k, s));
        // Sent without log or outcome display, as the progress line already tells the state of
        // each read.
        const SectorRead read =
            ReadSector(engine, s, SendOptions{.log = false, .showOutcome = false}, {});
        // Tested before the interruption check, so a refusal is reported as a refusal even if a
        // stop was requested meanwhile.
        if (read.kind == SectorRead::Kind::Refused)
            return Abort(run, "NAK returned from read Sector");
        if (read.kind == SectorRead::Kind::NoModule || Interrupted(engine))
            return Abort(run, kStoppedLine);
        run.log.RewriteLast(Step("Reading Sector ", k, s) + " <Ack>");
        run.progress.SetPosition(++position);
        if (!read.Ok()) {
            // Not compared, but not verified either: it must not end in "OK".
            engine.GetPrompts().Message("Incorrect length read back");
            ++errors;
            continue;
        }
        // Each differing byte adds one, so a sector can add up to kSectorBytes errors, whereas one
        // with a wrong length adds a single error above.
        for (std::size_t i = 0; i < kSectorBytes; ++i)
            errors += read.bytes[i] != data[k * kSectorBytes + i];
    }
    run.log.RewriteLast("Reading " + std::to_string(n) + " Sector(s) - Done");
    run.progress.SetPosition(2 * n);
    if (errors == 0) {
        run.log.Append("Verify of " + std::to_string(n) + " Sectors - OK");
        return Ended(TestOutcome::Kind::Passed);
    }
    run.log.Append(VerifyLine(errors));
    run.progress.SetColour(ProgressColour::Red);
    return Ended(TestOutcome::Kind::VerifyFailed, errors);
}

TestOutcome WriteRandomBytes(TestRun& run, int bytes, bool cardHasFat) {
    Engine& engine = run.engine;
    if (!StartRawTest(run, "Write Random Bytes + Verify", cardHasFat))
        return {};
    // Clamped like the sector count, so at least one byte is tested.
    const int n = std::clamp(bytes, 1, kByteTestMax);
    BusyScope busy(engine.GetPrompts());
    run.progress.SetColour(ProgressColour::Lime);
    run.log.Append("");
    run.progress.SetMaximum(2 * n);
    run.progress.SetPosition(0);
    // Addresses are drawn before the data; swapping the two would give a different test from the
    // same random sequence.
    const std::vector<std::uint32_t> addresses = DistinctDraws(run.random, n, kByteTestSpan);
    ByteString data(static_cast<std::size_t>(n));
    for (Byte& b : data)
        b = RawDataByte(run.random);
    const SendOptions quiet{.log = false, .showOutcome = false};
    // Splits the byte address into high and low 16 bits, as the sector test does with its sector
    // number.
    const auto setAddress = [](std::uint32_t a) { return BuildSetAddress(a >> 16, a & 0xFFFF); };

    std::int64_t position = 0;
    for (std::size_t k = 0; k < addresses.size(); ++k) {
        const std::uint32_t a = addresses[k];
        run.log.RewriteLast(Step("Writing Byte ", k, a));
        engine.ProcessEvents();
        if (Interrupted(engine))
            return Abort(run, kStoppedLine);
        // The write command below carries just the data byte, so the address has to be set anew
        // before each one; the read pass needs the same.
        engine.sendcmd(setAddress(a), quiet, {});
        const Transaction t = engine.sendcmd(CommandBytes{'@', 'w', data[k]}, quiet, {});
        run.log.RewriteLast(Step("Writing Byte ", k, a) + " " + Decoderesp(t));
        // Anything but an ACK ends the test here, before a reading pass could blame the verify for
        // a byte that was never stored.
        if (!t.moduleAsked || t.reply.empty() || t.reply[0] != 0x06)
            return Abort(run, "Write Byte failed");
        engine.ProcessEvents();
        run.progress.SetPosition(++position);
    }
    run.log.RewriteLast("Writing " + std::to_string(n) + " Bytes(s) - Done");
    run.log.Append("");

    std::int64_t errors = 0;
    for (std::size_t k = 0; k < addresses.size(); ++k) {
        const std::uint32_t a = addresses[k];
        run.log.RewriteLast(Step("Reading Byte ", k, a));
        if (Interrupted(engine))
            return Abort(run, kStoppedLine);
        engine.sendcmd(setAddress(a), quiet, {});
        const Transaction t = engine.sendcmd(BuildReadByte(), quiet, {});
        run.progress.SetPosition(++position);
        if (!t.moduleAsked)
            return Abort(run, kStoppedLine);
        // Stricter than the sector test: any length but one ends the whole test instead of adding
        // an error. The message box takes the place of a log line.
        if (t.reply.size() != 1) {
            run.progress.SetColour(ProgressColour::Red);
            engine.GetPrompts().Message("Incorrect length read back");
            return Ended(TestOutcome::Kind::Aborted);
        }
        run.log.RewriteLast(Step("Reading Byte ", k, a) + " <Ack>");
        // A refusal byte is compared like any data byte.
        errors += t.reply[0] != data[k];
    }
    run.log.RewriteLast("Reading " + std::to_string(n) + " Bytes(s) - Done");
    if (errors == 0) {
        run.log.Append("Verify of " + std::to_string(n) + " Bytes - OK");
        return Ended(TestOutcome::Kind::Passed);
    }
    run.log.Append(VerifyLine(errors));
    run.progress.SetColour(ProgressColour::Red);
    return Ended(TestOutcome::Kind::VerifyFailed, errors);
}

bool IsFastSpeedEntry(std::string_view entry) {
    // An exact match on the list text, not on the rate. These are the four entries above 115200 in
    // the speed table, so 115200 itself counts as slow.
    return entry == "256000" || entry == "128000" || entry == "256/282" || entry == "128/129";
}

std::vector<int> FileTestBlockSizes(int files) {
    const int n = std::clamp(files, kFileTestMin, kFileTestMax);
    // The first two entries are fixed: 0 for a whole-file transfer and 1 for the smallest block
    // size.
    std::vector<int> sizes{0, 1};
    const int d = n - 1;
    // Spreads the remaining sizes evenly up to 50, as i * 50 / (n - 1). For n = 5 the list is 0,
    // 1, 25, 38, 50. With n below 3 the loop does not run, so d is never a zero divisor.
    for (int i = 2; i < n; ++i) {
        const int numerator = i * 50;
        int q = numerator / d;
        const int twiceRest = 2 * (numerator % d);
        // Rounds to nearest in integers, an exact half going to the even neighbour: 150 / 4 = 37.5
        // becomes 38, 100 / 8 = 12.5 becomes 12.
        if (twiceRest > d || (twiceRest == d && q % 2 == 1))
            ++q;
        sizes.push_back(q);
    }
    return sizes;
}

std::string FileTestEstimateText(const std::vector<int>& blockSizes, int baud,
                                 std::string_view unit) {
    // The mean of each size DrawFileSizes draws: its base plus half the range below it.
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < blockSizes.size(); ++i) {
        // A negative block size counts as 0, which keeps the unsigned sum from wrapping to a huge
        // number.
        const auto b = static_cast<std::uint64_t>(std::max(blockSizes[i], 0));
        if (i == 0)
            bytes += 50 + 25;
        else if (i == 1)
            bytes += 512 + 256;
        else
            bytes += b * 4096 + b * 512;
    }
    const std::size_t n = blockSizes.size();
    std::string text = std::to_string(n) + " " + std::string(unit) + (n == 1 ? "" : "s") +
                       ", about " + std::to_string(bytes) + " bytes each way";
    // Without a known rate the text stops at the byte count, which also avoids dividing by zero
    // below.
    if (baud <= 0)
        return text;
    // Both ways, ten bits a byte on the line.
    const std::uint64_t seconds =
        (2 * bytes * 10 + static_cast<std::uint64_t>(baud) - 1) / static_cast<std::uint64_t>(baud);
    // Seconds are rounded up, minutes to the nearest. Block sizes 0, 1 and 50 average 75 + 768 +
    // 230400 = 231243 bytes; both ways at 9600 baud that takes 482 s, shown as 8 min.
    text += ": at least ";
    if (seconds < 120)
        text += std::to_string(seconds) + " s";
    else
        text += std::to_string((seconds + 30) / 60) + " min";
    return text + " at this speed";
}

std::vector<std::uint32_t> DrawFileSizes(TestRandom& random, const std::vector<int>& blockSizes) {
    std::vector<std::uint32_t> sizes;
    // The position in the list picks the rule, not the block size: entry 0 gives 50 to 99 bytes,
    // entry 1 gives 512 to 1023, and later ones start at b * 4096 with up to a quarter more. Block
    // size 25 gives 102400 to 127999 bytes. FileTestEstimateText repeats these ranges as means, so
    // the two must change together.
    for (std::size_t i = 0; i < blockSizes.size(); ++i) {
        const auto b = static_cast<std::uint32_t>(blockSizes[i]);
        if (i == 0)
            sizes.push_back(50 + random.Draw(50));
        else if (i == 1)
            sizes.push_back(512 + random.Draw(512));
        else
            sizes.push_back(b * 4096 + random.Draw(b * 1024));
    }
    return sizes;
}

Result<std::int64_t> CompareTestFiles(const std::string& written, const std::string& readBack) {
    std::ifstream a(written, std::ios::binary);
    std::ifstream b(readBack, std::ios::binary);
    if (!a)
        return Fail("Cannot read " + written);
    if (!b)
        return Fail("Cannot read " + readBack);
    std::array<char, 1024> x{};
    std::array<char, 1024> y{};
    std::int64_t errors = 0;
    while (true) {
        // A read that meets the end of the file delivers what was left and puts the stream in a
        // failed state; the next read then counts 0 bytes, which is how the loop ends.
        a.read(x.data(), x.size());
        b.read(y.data(), y.size());
        const auto na = static_cast<std::size_t>(a.gcount());
        const auto nb = static_cast<std::size_t>(b.gcount());
        // Both at 0 means the files ended together; if one still had data, that counts as one more
        // error.
        if (na == 0 || nb == 0) {
            errors += na != nb;
            break;
        }
        // A length difference costs one error per uneven pair of chunks, not one per missing byte.
        // With equal contents up to the shorter end, 2000 against 1500 bytes gives 1 and 3000
        // against 1500 gives 2.
        errors += na != nb;
        const std::size_t common = std::min(na, nb);
        for (std::size_t i = 0; i < common; ++i)
            errors += x[i] != y[i];
    }
    return errors;
}

namespace {

namespace fs = std::filesystem;

// A folder of our own under the system's temporary folder (mode 0700).
Result<std::string> MakePrivateFolder() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec)
        return Fail("No temporary folder: " + ec.message());
    // mkdtemp replaces the six X's in place, so the string must be writable and holds the real
    // folder name afterwards.
    std::string pattern = (base / "q7trellon-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return Fail("Cannot create a folder in " + base.string() + ": " + std::strerror(errno));
    return pattern;
}

// A test file both as the path it is saved under and as the bytes to save there.
struct LocalFile {
    std::string path;
    ByteString data;
};

// The shared part of both file tests: the question, the module check and the folder.
class FileTest {
  public:
    // Keeps a reference to the run, which must outlive this object. m_folder is empty until Start
    // succeeds, so the other methods are to be called after that.
    FileTest(TestRun& run, std::string_view title) : m_run(run), m_title(title) {}

    // detail: a line under the slow-speed question (what the test will move).
    bool Start(bool fastSpeed, std::string_view speedEntry, const std::string& detail) {
        // Checks run from cheap to lasting: port, question, then folder. Whenever this returns
        // false there is no folder to clean up, and callers return a default outcome.
        if (!m_run.engine.PortOpen()) {
            m_run.log.Append(NoModuleLine(m_title));
            return false;
        }
        Prompts& prompts = m_run.engine.GetPrompts();
        // At a fast speed the question is skipped, and with it the estimate in detail.
        if (!fastSpeed && !prompts.Question("Do you really want to do this at " +
                                            std::string(speedEntry) + " Baud" + detail))
            return false;
        Result<std::string> folder = MakePrivateFolder();
        if (!folder) {
            prompts.Message(folder.Message());
            return false;
        }
        m_folder = *folder;
        return true;
    }

    std::string Path(const std::string& name) const { return (fs::path(m_folder) / name).string(); }

    bool Write(const std::string& path, std::span<const Byte> data) {
        // Shows the failure itself, so the caller just has to abandon the test.
        const Status written = WriteFileWhole(path, data);
        if (!written)
            m_run.engine.GetPrompts().Message(written.Message());
        return written.Ok();
    }

    // For a test that fails once transfers have begun: the local files are kept, unlike in
    // Abandon.
    TestOutcome Aborted() {
        m_run.log.Append("Error! Tests aborted");
        m_run.progress.SetColour(ProgressColour::Red);
        return Keep(TestOutcome::Kind::Aborted, 0);
    }

    TestOutcome Compared(const std::vector<std::pair<std::string, std::string>>& pairs) {
        std::int64_t errors = 0;
        for (const auto& [written, readBack] : pairs) {
            // A file that cannot be read ends the test as aborted, not as a verify failure, and
            // drops the errors counted so far.
            const Result<std::int64_t> found = CompareTestFiles(written, readBack);
            if (!found) {
                m_run.engine.GetPrompts().Message(found.Message());
                return Aborted();
            }
            errors += *found;
        }
        m_run.log.Append("Tests complete, Verify errors=" + std::to_string(errors));
        if (errors != 0) {
            m_run.progress.SetColour(ProgressColour::Red);
            return Keep(TestOutcome::Kind::VerifyFailed, errors);
        }
        // The error_code form does not throw, so a folder that cannot be deleted leaves the test
        // passed.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        return Ended(TestOutcome::Kind::Passed);
    }

    // Leaves the local files for a look, and says where they are.
    TestOutcome Keep(TestOutcome::Kind kind, std::int64_t errors) {
        m_run.log.Append("Test files kept in " + m_folder);
        return TestOutcome{kind, errors, m_folder};
    }

    // For a failure while the local files are still being made: nothing has gone to the card yet,
    // so the folder is removed and the outcome is that of a test that never started.
    TestOutcome Abandon() {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        return {};
    }

  private:
    TestRun& m_run;
    std::string m_title;
    std::string m_folder;
};

ByteString FileBytes(TestRandom& random, std::uint32_t size) {
    ByteString bytes(size);
    for (Byte& b : bytes)
        b = static_cast<Byte>(random.Draw(256));
    return bytes;
}

} // namespace

TestOutcome WriteRandomFatFiles(TestRun& run, int files, bool fastSpeed,
                                std::string_view speedEntry) {
    Engine& engine = run.engine;
    FileTest test(run, "Write Random Fat files + Verify");
    // Worked out before Start, because the question it asks includes the estimate for these sizes.
    const std::vector<int> blocks = FileTestBlockSizes(files);
    if (!test.Start(fastSpeed, speedEntry, "\n" + FileTestEstimateText(blocks, engine.Link().baud)))
        return {};
    BusyScope busy(engine.GetPrompts());
    run.progress.SetColour(ProgressColour::Lime);
    const std::vector<std::uint32_t> sizes = DrawFileSizes(run.random, blocks);
    std::vector<LocalFile> local;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        local.push_back(
            {test.Path("randf" + std::to_string(i) + ".hex"), FileBytes(run.random, sizes[i])});
    // Every file is saved locally before the first transfer, so a full disk ends the test with the
    // card untouched.
    for (const LocalFile& f : local)
        if (!test.Write(f.path, f.data))
            return test.Abandon();

    // Every transfer moves the bar, the whole-file ones (block size 0) too.
    std::int64_t maximum = 0;
    // Counted twice, for the write and for the read back. The bar runs on across the transfers,
    // which is why they are called with resetProgress false.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        maximum += 2 * fat::BlockCount(sizes[i], static_cast<unsigned>(blocks[i]));
    run.progress.SetMaximum(maximum);
    run.progress.SetPosition(0);

    const LogSink sink = run.log.append;
    // All files are written before any is read, so a later write that damages an earlier file
    // shows up in the comparison.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Status written =
            WriteFatFile(engine, local[i].path, static_cast<Byte>(blocks[i]),
                         "randf" + std::to_string(i), run.progress, false, false, sink);
        if (!written || Interrupted(engine))
            return test.Aborted();
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // A name of its own ("randfr0.hex" beside "randf0.hex") keeps the read from overwriting
        // the file it is compared with.
        const std::string readBack = test.Path("randfr" + std::to_string(i) + ".hex");
        const Status read = ReadFatFile(engine, readBack, blocks[i], "randf" + std::to_string(i),
                                        run.progress, false, false, false, sink);
        if (!read || Interrupted(engine))
            return test.Aborted();
        pairs.emplace_back(local[i].path, readBack);
    }
    return test.Compared(pairs);
}

TestOutcome AppendRandomFatFiles(TestRun& run, bool fastSpeed, std::string_view speedEntry) {
    Engine& engine = run.engine;
    FileTest test(run, "Append Rand Fat files + Verify");
    // One part per entry, with its block size. The first two positions get the small sizes of
    // DrawFileSizes, the others 10 and 50 times 4096 bytes or more.
    constexpr std::array<int, 4> kBlocks = {0, 1, 10, 50};
    if (!test.Start(fastSpeed, speedEntry,
                    "\n" + FileTestEstimateText({kBlocks.begin(), kBlocks.end()},
                                                engine.Link().baud, "part")))
        return {};
    BusyScope busy(engine.GetPrompts());
    run.progress.SetColour(ProgressColour::Lime);
    const std::vector<std::uint32_t> sizes =
        DrawFileSizes(run.random, std::vector<int>(kBlocks.begin(), kBlocks.end()));
    std::vector<LocalFile> parts;
    ByteString whole;
    for (std::size_t i = 0; i < kBlocks.size(); ++i) {
        parts.push_back(
            {test.Path("randf" + std::to_string(i) + ".hex"), FileBytes(run.random, sizes[i])});
        // The parts are joined in sending order, which makes this the content the card file should
        // end up with.
        whole.insert(whole.end(), parts.back().data.begin(), parts.back().data.end());
    }
    const std::string wholePath = test.Path("randapnd.hex");
    for (const LocalFile& f : parts)
        if (!test.Write(f.path, f.data))
            return test.Abandon();
    if (!test.Write(wholePath, whole))
        return test.Abandon();

    std::int64_t maximum = 0;
    for (std::size_t i = 0; i < kBlocks.size(); ++i)
        maximum += fat::BlockCount(sizes[i], static_cast<unsigned>(kBlocks[i]));
    // The parts are written one by one but read back as a single file with block size 50, so the
    // read is counted from the total length.
    maximum += fat::BlockCount(whole.size(), 50);
    run.progress.SetMaximum(maximum);
    run.progress.SetPosition(0);

    const LogSink sink = run.log.append;
    for (std::size_t i = 0; i < kBlocks.size(); ++i) {
        // Bit 7 is set from the second part on, so the first part is sent as a plain write and the
        // rest as appends to the same card name. The values are 0x00, 0x81, 0x8A and 0xB2; block
        // sizes up to 50 leave that bit free.
        const Byte handshake = static_cast<Byte>(kBlocks[i] | (i > 0 ? 0x80 : 0x00));
        const Status written = WriteFatFile(engine, parts[i].path, handshake, "randapnd",
                                            run.progress, false, false, sink);
        if (!written || Interrupted(engine))
            return test.Aborted();
    }
    const std::string readBack = test.Path("randrpnd.hex");
    const Status read =
        ReadFatFile(engine, readBack, 50, "randapnd", run.progress, false, false, false, sink);
    if (!read || Interrupted(engine))
        return test.Aborted();
    // A single pair: one comparison covers the contents of the parts, their order and the joins
    // between them.
    return test.Compared({{wholePath, readBack}});
}

} // namespace q7
