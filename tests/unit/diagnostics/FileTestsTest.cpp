// The FAT file tests against the emulator's card.
#include "DiagnosticsWorld.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace q7 {
namespace {

using Kind = TestOutcome::Kind;
using q7test::DiagnosticsWorld;
namespace fs = std::filesystem;

// Runs in an empty working folder and checks that it stays empty: the tests keep their
// files elsewhere.
class FileTests : public ::testing::Test {
  protected:
    // The working folder belongs to the whole process, so the old one is remembered here and put
    // back in TearDown. Tests of this fixture therefore cannot run side by side in one process.
    void SetUp() override {
        m_was = fs::current_path();
        fs::current_path(m_folder.Path());
    }
    // The old folder is restored before the fixture's members are destroyed, so the temporary
    // folder is no longer the current one when it is removed.
    void TearDown() override {
        EXPECT_TRUE(m_folder.Files().empty()) << "the working folder was written to";
        fs::current_path(m_was);
    }
    // An empty keptFolder is how a run says that it left no files behind.
    static void ExpectGone(const TestOutcome& out) { EXPECT_TRUE(out.keptFolder.empty()); }
    // A run that went wrong leaves its folder for the user, so the test has to delete it. The
    // ASSERT leaves this helper before an empty path can reach remove_all. Call it last, after the
    // checks that look into the folder.
    static void ExpectKept(const TestOutcome& out) {
        ASSERT_FALSE(out.keptFolder.empty());
        EXPECT_TRUE(fs::is_directory(out.keptFolder));
        fs::remove_all(out.keptFolder);
    }

  private:
    q7test::TempDir m_folder;
    fs::path m_was;
};

// The exact sizes hold because a new world starts its generator from the same state each time. A
// change to the generator or to the order of the draws changes them.
TEST_F(FileTests, ThreeFilesOnAGoodCard) {
    DiagnosticsWorld d;
    const TestOutcome out = WriteRandomFatFiles(d.run, 3, true, "256000");
    EXPECT_EQ(out.kind, Kind::Passed);
    EXPECT_EQ(d.lines.back(), "Tests complete, Verify errors=0");
    const auto files = d.m.module.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("randf0").size(), 50u);
    EXPECT_EQ(files.at("randf1").size(), 528u);
    EXPECT_EQ(files.at("randf2").size(), 248885u);
    // The whole-file transfers of block size 0 count too: the bar ends full.
    EXPECT_GT(d.bar.maximum, 0);
    EXPECT_EQ(d.bar.position, d.bar.maximum);
    EXPECT_FALSE(d.bar.Red());
    // The third argument marks the speed as fast, and a fast speed starts without a question.
    EXPECT_TRUE(d.m.w.prompts.questions.empty());
    ExpectGone(out);
}

TEST_F(FileTests, AppendBuildsOneFileOfFourParts) {
    DiagnosticsWorld d;
    const TestOutcome out = AppendRandomFatFiles(d.run, true, "128/129");
    EXPECT_EQ(out.kind, Kind::Passed);
    EXPECT_EQ(d.lines.back(), "Tests complete, Verify errors=0");
    const auto files = d.m.module.Files();
    ASSERT_EQ(files.size(), 1u);
    // 50 + 16 + 512 + ... as drawn from a fresh start: the parts in order, none lost.
    TestRandom again;
    // A second generator in the same starting state repeats the draws of the run, so the expected
    // total is not written down as a number. It relies on the run drawing its sizes before
    // anything else. The four entries are the block sizes of the four parts.
    const auto sizes = DrawFileSizes(again, {0, 1, 10, 50});
    std::size_t total = 0;
    for (const auto s : sizes)
        total += s;
    EXPECT_EQ(files.at("randapnd").size(), total);
    EXPECT_EQ(d.bar.position, d.bar.maximum);
    ExpectGone(out);
}

TEST_F(FileTests, SlowSpeedAsksFirstAndNoEndsIt) {
    DiagnosticsWorld d;
    d.m.w.prompts.questionAnswers = {false, false, false};
    // The time is worked out from the link's real speed, while the question's first line repeats
    // the text that was passed in. The first question therefore names 115200 but estimates for
    // 9600.
    d.m.w.engine.Link().baud = 9600;
    EXPECT_EQ(WriteRandomFatFiles(d.run, 3, IsFastSpeedEntry("115200"), "115200").kind,
              Kind::NotStarted);
    EXPECT_EQ(AppendRandomFatFiles(d.run, false, "9600").kind, Kind::NotStarted);
    d.m.w.engine.Link().baud = 115200;
    EXPECT_EQ(AppendRandomFatFiles(d.run, false, "115200").kind, Kind::NotStarted);
    // The sizes are the means of what the tests draw (75, 768, 4608 a block size unit).
    EXPECT_EQ(d.m.w.prompts.questions,
              (std::vector<std::string>{
                  "Do you really want to do this at 115200 Baud\n"
                  "3 files, about 231243 bytes each way: at least 8 min at this speed",
                  "Do you really want to do this at 9600 Baud\n"
                  "4 parts, about 277323 bytes each way: at least 10 min at this speed",
                  "Do you really want to do this at 115200 Baud\n"
                  "4 parts, about 277323 bytes each way: at least 49 s at this speed"}));
    EXPECT_TRUE(d.m.w.port.writes.empty());
    EXPECT_TRUE(IsFastSpeedEntry("256/282"));
    EXPECT_FALSE(IsFastSpeedEntry("57600"));
}

// The speed is passed as fast, so no question gets in the way and the closed port alone decides.
// Each run logs one line and makes no transfer.
TEST_F(FileTests, NoModuleStartsNothing) {
    DiagnosticsWorld d;
    d.NoPort();
    EXPECT_EQ(WriteRandomFatFiles(d.run, 3, true, "256000").kind, Kind::NotStarted);
    EXPECT_EQ(AppendRandomFatFiles(d.run, true, "256000").kind, Kind::NotStarted);
    EXPECT_EQ(d.lines, (std::vector<std::string>{"Write Random Fat files + Verify <No Display>",
                                                 "Append Rand Fat files + Verify <No Display>"}));
}

TEST_F(FileTests, AFailedTransferAbortsAndKeepsTheFiles) {
    struct Case {
        const char* label;
        q7emu::Faults faults;
    };
    q7emu::Faults startSilent;
    startSilent.card.start.active = true; // no reply to "@t"
    q7emu::Faults stall;
    stall.card.stallAfter = 20; // reads send 20 bytes and stop
    // One case fails while writing and the other while reading back, so both directions must lead
    // to the same abort.
    const Case cases[] = {{"writeRefused", startSilent}, {"readStalls", stall}};
    for (const Case& c : cases) {
        DiagnosticsWorld d(c.faults);
        const TestOutcome out = WriteRandomFatFiles(d.run, 3, true, "256000");
        EXPECT_EQ(out.kind, Kind::Aborted) << c.label;
        EXPECT_TRUE(d.Logged("Error! Tests aborted")) << c.label;
        EXPECT_EQ(d.lines.back(), "Test files kept in " + out.keptFolder) << c.label;
        // The third file is there even when the first write already fails, so all the files are
        // made on disk before any transfer starts.
        EXPECT_TRUE(fs::exists(fs::path(out.keptFolder) / "randf2.hex")) << c.label;
        EXPECT_TRUE(d.bar.Red()) << c.label;
        ExpectKept(out);
    }
}

TEST_F(FileTests, ADifferingByteIsCountedAndTheFilesKept) {
    DiagnosticsWorld d;
    // The first 50-byte write is file data; one byte of it changes on the line.
    auto inner = d.m.w.port.respond;
    bool changed = false;
    d.m.w.port.respond = [&](const ByteString& written) {
        // The first file has 50 bytes and goes out in one piece, which is how its data is
        // recognised; the '@' check leaves commands alone. The flag limits the damage to one
        // write, and flipping one bit of one byte makes exactly one difference. The module still
        // acknowledges, so the run ends in VerifyFailed and not in Aborted.
        if (!changed && written.size() == 50 && written[0] != '@') {
            changed = true;
            ByteString bad = written;
            bad[10] ^= 0x01;
            return inner(bad);
        }
        return inner(written);
    };
    const TestOutcome out = WriteRandomFatFiles(d.run, 3, true, "256000");
    EXPECT_TRUE(changed);
    EXPECT_EQ(out.kind, Kind::VerifyFailed);
    EXPECT_EQ(out.errors, 1);
    EXPECT_TRUE(d.Logged("Tests complete, Verify errors=1"));
    EXPECT_TRUE(d.bar.Red());
    ExpectKept(out);
}

// The result is the number of differing bytes up to the shorter length, plus one if the lengths
// differ. Ten bytes against four equal ones give 1, not 6; four against ten different ones give 4
// + 1 = 5.
TEST(CompareTestFiles, CountsOnlyBelowTheShorterCount) {
    q7test::TempDir dir;
    struct Case {
        const char* label;
        ByteString a, b;
        std::int64_t errors;
    };
    ByteString big(3000, 0x11);
    ByteString bigOneOff = big;
    bigOneOff[2500] = 0x12;
    const Case cases[] = {
        {"same", big, big, 0},
        {"oneByte", big, bigOneOff, 1},
        {"readBackShort", ByteString(10, 1), ByteString(4, 1), 1},
        {"readBackLonger", ByteString(4, 1), ByteString(10, 2), 1 + 4},
        {"readBackEmpty", ByteString(4, 1), {}, 1},
        {"bothEmpty", {}, {}, 0},
    };
    for (const Case& c : cases) {
        const auto a = dir.WriteFile("a", c.a);
        const auto b = dir.WriteFile("b", c.b);
        const auto found = CompareTestFiles(a, b);
        ASSERT_TRUE(found.Ok()) << c.label;
        EXPECT_EQ(*found, c.errors) << c.label;
    }
    // File "a" is still there from the loop, so it is the absent second file that gives an error
    // instead of a count.
    EXPECT_FALSE(CompareTestFiles(dir.File("a"), dir.File("missing")).Ok());
}

} // namespace
} // namespace q7
