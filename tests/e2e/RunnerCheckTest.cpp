// The runner as a test tool: expectations on replies and screens, the steps' outcome
// lines, the JUnit and JSON reports, and sessions on one link.

#include "Emulator.h"
#include "ProgramRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using q7e2e::Lines;
using q7e2e::ProgramSetup;
using q7e2e::RunRunner;
using RunOutput = q7e2e::ProgramRun;

// A plain substring search, so each expectation quotes just as much of a line as matters and
// leaves out parts that vary, such as times. An empty part would match any text.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The result keeps its length, so a file with zero bytes in it can be compared whole; the
// .Q7ScrpObj comparison further down relies on this.
std::string ReadText(const QString& path) {
    return q7e2e::ReadAll(path).toStdString();
}

// A screen the simulator draws the same on the PC and on the emulator.
const QStringList kDrawing = {
    "--send", "45", "--send", "43 40 40 20 F8 00", "--send", "4C 00 7F 7F 00 FF E0"};

// GoogleTest builds a new fixture for each test, so each gets an empty folder of its own, which
// QTemporaryDir removes with its contents when the fixture is destroyed.
class RunnerChecks : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Builds a name and creates nothing. A name with a folder in it, such as "missing/none.bin",
    // therefore points into a folder that does not exist until a test makes it.
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(RunnerChecks, ReplyExpectationsPassOrFailWithBothReplies) {
    q7e2e::Emulator emu({"--model", "dv-128-k1"});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    const QString port = QString::fromStdString(emu.SlavePath());
    // An --expect belongs to the --send before it, so these four options make two steps. The
    // second pattern fixes the first byte of a five-byte reply and leaves the other four open.
    const RunOutput passed = RunRunner({"--port", port, "--send", "45", "--expect", "ack", "--send",
                                        "56 00", "--expect", "00 ?? ?? ?? ??"});
    EXPECT_EQ(passed.exitCode, 0) << passed.out << passed.err;
    EXPECT_TRUE(Has(passed.out, "Step 1 (--send 45 --expect ack): passed")) << passed.out;

    // A mismatch fails its step with both replies, the later steps still run, exit 7.
    const RunOutput failed = RunRunner({"--port", port, "--send", "45", "--expect", "nak", "--send",
                                        "45", "--expect", "none", "--send", "45"});
    // One failed expectation decides the status of the whole run, although the last step passes.
    // Across these tests 7 stands for a failed check, 6 for a step that was refused or got no
    // answer, 5 for a file problem, 3 for a link that did not open and 2 for a bad option.
    EXPECT_EQ(failed.exitCode, 7) << failed.out << failed.err;
    EXPECT_TRUE(Has(failed.out, "Step 1 (--send 45 --expect nak): FAILED: expected <Nak>, got "
                                "<Ack>"))
        << failed.out;
    // The quoted text stops before the reply that was received, so this line checks the verdict
    // and not the wording after it.
    EXPECT_TRUE(Has(failed.out, "Step 2 (--send 45 --expect none): FAILED: expected no reply"));
    EXPECT_TRUE(Has(failed.out, "Step 3 (--send 45): passed")) << failed.out;
}

TEST_F(RunnerChecks, StrictNamesTheStepAndTheCommandThatFailed) {
    // Answers the autobaud byte, "V" and "z", then nothing.
    q7e2e::Emulator mute({"--drop-after", "3"});
    ASSERT_FALSE(mute.SlavePath().empty()) << mute.Error();
    const RunOutput r = RunRunner({"--port", QString::fromStdString(mute.SlavePath()), "--strict",
                                   "--send", "45", "--send", "7A"});
    // The status is 6 and not 7 because neither send carries an --expect: it is --strict that
    // turns a command without an answer into a failed step.
    EXPECT_EQ(r.exitCode, 6) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "Step 1 (--send 45): FAILED: the module failed 1 command, the first: "
                           "Erase Screen"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "[45] <No response>")) << r.out;
    // The second step has its own outcome line, which shows that the run goes on after the first
    // failure under --strict too.
    EXPECT_TRUE(Has(r.out, "Step 2 (--send 7A): FAILED")) << r.out;
}

TEST_F(RunnerChecks, PcFilesAreCheckedBeforeTheLinkOpens) {
    q7e2e::Emulator emu({"--model", "dv-128-k1"});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    // The folder itself is missing, so the path can be neither read nor created. One name thus
    // serves the options that read a file and those that write one, such as --bmp and --junit.
    const QString missing = Path("missing/none.bin");
    const struct {
        QStringList args;
        QString named;
    } cases[] = {
        {{"--script", missing}, missing},
        {{"--script-text", missing}, missing},
        {{"--picture", missing}, missing},
        {{"--write-sectors", "0=" + missing}, missing},
        {{"--fat-write", "A.TXT=" + missing}, missing},
        {{"--read-sectors", "0+1=" + missing}, missing},
        {{"--flash-page", "0=" + missing}, missing},
        {{"--bmp", missing}, missing},
        {{"--junit", missing}, missing},
    };
    // The good "--send 45" stands in front of the bad option on purpose. If files were checked
    // step by step, the 45 would go out first and leave its trace in the output, which has to be
    // empty.
    for (const auto& c : cases) {
        const RunOutput r = RunRunner(
            QStringList{"--port", QString::fromStdString(emu.SlavePath()), "--send", "45"} +
            c.args);
        EXPECT_EQ(r.exitCode, 5) << c.args.join(' ').toStdString() << "\n" << r.out << r.err;
        EXPECT_TRUE(Has(r.err, "message: Cannot ")) << r.err;
        EXPECT_TRUE(Has(r.err, c.named.toStdString())) << r.err;
        EXPECT_TRUE(r.out.empty()) << "nothing is opened or sent: " << r.out;
    }
}

// The golden table: each case runs the same drawing against a golden made from it.
TEST_F(RunnerChecks, GoldenScreens) {
    // The sections below depend on each other in order: the golden is made first, the altered
    // copies are derived from it, and the table then checks the same drawing against each of them.
    const QString golden = Path("screen.png");
    // --update-goldens writes the golden and passes.
    const RunOutput made = RunRunner(
        QStringList{"--no-display"} + kDrawing +
        QStringList{"--expect-screen", golden, "--update-goldens", "--png", Path("end.png")});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    QImage image(golden);
    ASSERT_EQ(image.size(), QSize(128, 128));
    // The picture saved by --png at the end of the run has to equal the golden, which ties the
    // golden to what the panel really showed.
    EXPECT_EQ(QImage(Path("end.png")), image);

    // RGB888 stores each colour directly, so setPixelColor changes exactly one pixel, and PNG is
    // lossless, so the change survives saving. An indexed format would not take an arbitrary
    // colour.
    QImage onePixel = image.convertToFormat(QImage::Format_RGB888);
    const QColor original = onePixel.pixelColor(3, 4);
    // Flipping the bit 0x40 moves red by exactly 64 and never leaves 0..255: 0 becomes 64, 248
    // becomes 184. That is far beyond the tolerances of 1 and 2 used below.
    onePixel.setPixelColor(3, 4, QColor(original.red() ^ 0x40, original.green(), original.blue()));
    ASSERT_TRUE(onePixel.save(Path("one-off.png")));
    QImage slightly = image.convertToFormat(QImage::Format_RGB888);
    // Red goes up by 2, so --tolerance 2 accepts the pixel and --tolerance 1 does not. This needs
    // a red of at most 253 at this pixel, since the clamp to 255 would shrink the step for
    // brighter ones.
    slightly.setPixelColor(
        3, 4, QColor(std::min(original.red() + 2, 255), original.green(), original.blue()));
    ASSERT_TRUE(slightly.save(Path("slightly.png")));
    // The top left 100 x 100 pixels are unchanged, so the size is the one thing wrong with this
    // golden.
    ASSERT_TRUE(image.copy(0, 0, 100, 100).save(Path("smaller.png")));

    struct Case {
        // Also the name of the case's artifacts folder, so it has to be unique in the table and
        // usable as a folder name.
        const char* name;
        QString golden;
        // These have to come ahead of the --expect-screen they apply to, which is why the loop
        // inserts them between the drawing and the check.
        QStringList options; // before --expect-screen
        int exitCode;
        // Text looked for anywhere in the output. For a failing case it carries the reason, for a
        // passing one just "passed".
        std::string says;
        // Kept apart from the exit code because a missing golden fails without a diff: there is
        // nothing to compare the screen with.
        bool diffWritten;
    };
    // The reported range is the inclusive box around the differing pixels, so a single one at 3,4
    // gives x 3..3, y 4..4. The size case allows 100000 differing pixels, more than the 128 x 128
    // = 16384 on the screen, to show that no allowance excuses a wrong size.
    const std::vector<Case> cases = {
        {"identical", golden, {}, 0, "passed", false},
        {"one pixel off",
         Path("one-off.png"),
         {},
         7,
         "1 pixel differs (tolerance 0, 0 allowed), within x 3..3, y 4..4",
         true},
        {"one pixel allowed", Path("one-off.png"), {"--max-diff-pixels", "1"}, 0, "passed", false},
        {"within tolerance", Path("slightly.png"), {"--tolerance", "2"}, 0, "passed", false},
        {"beyond tolerance",
         Path("slightly.png"),
         {"--tolerance", "1"},
         7,
         "1 pixel differs",
         true},
        {"masked", Path("one-off.png"), {"--mask", "2,2,4,4"}, 0, "passed", false},
        {"other size",
         Path("smaller.png"),
         {"--max-diff-pixels", "100000"},
         7,
         "the screen is 128x128, the golden 100x100",
         true},
        {"missing golden",
         Path("none.png"),
         {},
         7,
         "no golden " + Path("none.png").toStdString(),
         false},
    };
    for (const Case& c : cases) {
        // A folder for each case keeps their pictures apart. Three cases share one-off.png, and a
        // diff left by the first would make the checks for an absent diff fail in the other two.
        const QString artifacts = Path(c.name);
        const RunOutput r =
            RunRunner(QStringList{"--no-display"} + kDrawing + c.options +
                      QStringList{"--artifacts", artifacts, "--expect-screen", c.golden});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.out << r.err;
        // The check is step 4 because the drawing is three sends. The options of a case, such as
        // --tolerance, neither count as steps nor show up in the step's name.
        EXPECT_TRUE(Has(r.out, "Step 4 (--expect-screen " + c.golden.toStdString() +
                                   "): " + (c.exitCode == 0 ? "passed" : "FAILED: ")))
            << c.name << "\n"
            << r.out;
        EXPECT_TRUE(Has(r.out, c.says)) << c.name << "\n" << r.out;
        // completeBaseName drops just the last suffix, so "one-off.png" gives one-off.diff.png and
        // one-off.actual.png.
        const QString base = artifacts + "/" + QFileInfo(c.golden).completeBaseName();
        EXPECT_EQ(QFileInfo::exists(base + ".diff.png"), c.diffWritten) << c.name;
        // A mismatch, or a missing golden, leaves the actual screen beside its diff.
        EXPECT_EQ(QFileInfo::exists(base + ".actual.png"), c.exitCode != 0) << c.name;
        if (c.exitCode != 0) {
            // The altered goldens were separate copies, so image still holds the first rendering,
            // and the drawing has to reproduce it exactly in each failing case.
            EXPECT_EQ(QImage(base + ".actual.png"), image) << c.name;
        }
    }
    // The diff picture marks a differing pixel in pure red at its own place. The folder in the
    // path is the name of the case.
    EXPECT_EQ(QImage(Path("one pixel off/one-off.diff.png")).pixelColor(3, 4), QColor(255, 0, 0));
    // The case with the missing golden ran without --update-goldens, so the check must not have
    // created the file.
    EXPECT_FALSE(QFileInfo::exists(Path("none.png")));
}

TEST_F(RunnerChecks, TheModulesRealScreenIsComparedAfterReadingItBack) {
    const QString golden = Path("module.png");
    // The golden comes from the PC's own drawing with no module attached. The later match
    // therefore shows that the emulator's screen, once read back, agrees with the simulation.
    const RunOutput made = RunRunner(QStringList{"--no-display"} + kDrawing +
                                     QStringList{"--expect-screen", golden, "--update-goldens"});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    q7e2e::Emulator emu({"--model", "dv-128-k1"});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    // Without the simulation the PC's panel stays black: only the read-back can match.
    const RunOutput r =
        RunRunner(QStringList{"--port", QString::fromStdString(emu.SlavePath()), "--speed",
                              "115200", "--no-sim"} +
                  kDrawing +
                  QStringList{"--expect-screen", golden, "--screen-from-module", "--expect-screen",
                              golden, "--artifacts", Path("artifacts")});
    // The same check runs on both sides of the read-back: step 4 sees the black panel and fails,
    // step 5 fetches the module's screen, step 6 passes. The later success does not lift the
    // failure, so the run still ends with 7.
    EXPECT_EQ(r.exitCode, 7) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "Step 4 (--expect-screen " + golden.toStdString() + "): FAILED"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "Step 5 (--screen-from-module): passed")) << r.out;
    EXPECT_TRUE(Has(r.out, "Step 6 (--expect-screen " + golden.toStdString() + "): passed"))
        << r.out;
}

TEST_F(RunnerChecks, JUnitReportIsValidAgainstTheSchema) {
    // Empty when xmllint is not on the PATH; the test is then reported as skipped and not as
    // failed.
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
    const QString report = Path("report.xml");
    // Three steps against no module: the first expects no reply and gets none, the second waits
    // for an Ack that cannot come, and the third names a golden that does not exist. That makes
    // the 3 tests and 2 failures in the report.
    const RunOutput r =
        RunRunner({"--no-display", "--send", "45", "--expect", "none", "--send", "56", "--expect",
                   "ack", "--expect-screen", Path("none.png"), "--junit", report});
    EXPECT_EQ(r.exitCode, 7) << r.out << r.err;
    const std::string xml = ReadText(report);
    EXPECT_TRUE(Has(xml, "tests=\"3\" failures=\"2\"")) << xml;
    // Step numbers are padded to three digits in the report's test names.
    EXPECT_TRUE(Has(xml, "name=\"002 --send 56 --expect ack\"")) << xml;
    // The angle brackets of <Ack> have to arrive escaped, or the report would not be well-formed
    // XML.
    EXPECT_TRUE(Has(xml, "expected: &lt;Ack&gt;")) << xml;
    EXPECT_TRUE(Has(xml, "<system-out>Erase")) << xml;
    QProcess lint;
    lint.start(xmllint, {"--noout", "--schema", QString::fromUtf8(Q7_JUNIT_XSD), report});
    // False after 30 seconds or when xmllint could not start. The assertion comes before
    // exitCode(), which means nothing until the process has finished.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    // A run whose link never opened is a suite error, still a valid file.
    const RunOutput closed =
        RunRunner({"--rom", Path("none.Q7Rom"), "--send", "45", "--junit", report});
    EXPECT_EQ(closed.exitCode, 3);
    EXPECT_TRUE(Has(ReadText(report), "<system-err>exit status 3")) << ReadText(report);
    lint.start(xmllint, {"--noout", "--schema", QString::fromUtf8(Q7_JUNIT_XSD), report});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(RunnerChecks, JsonLogHasEveryTransactionAndStep) {
    q7e2e::Emulator emu({"--model", "dv-128-k1"});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    const QString log = Path("log.jsonl");
    const RunOutput r = RunRunner({"--port", QString::fromStdString(emu.SlavePath()), "--send",
                                   "45", "--expect", "nak", "--log-json", log});
    EXPECT_EQ(r.exitCode, 7) << r.out << r.err;
    const std::string text = ReadText(log);
    // All three start out false, so a kind of line that is missing from the log fails the test
    // just like one with wrong contents.
    bool erase = false, step = false, run = false;
    for (const std::string& line : Lines(text)) {
        ASSERT_EQ(line.front(), '{') << line;
        if (Has(line, "\"type\":\"transaction\"") && Has(line, "\"bytes\":\"45\"")) {
            // The duration is checked for presence alone because it varies, and the time just for
            // a year that starts with 20.
            erase = Has(line, "\"command\":\"Erase Screen\"") &&
                    Has(line, "\"outcome\":\"<Ack>\"") && Has(line, "\"reply\":\"06\"") &&
                    Has(line, "\"step\":1") && Has(line, "\"ms\":") && Has(line, "\"time\":\"20");
        }
        // Each matching line overwrites the flag, so the last one counts. That is enough here, as
        // the run has a single step; with more steps an earlier wrong line would go unnoticed.
        if (Has(line, "\"type\":\"step\""))
            step = Has(line, "\"ok\":false") && Has(line, "\"expected\":\"<Nak>\"");
        if (Has(line, "\"type\":\"run\""))
            run = Has(line, "\"exit\":7");
    }
    EXPECT_TRUE(erase && step && run) << text;
}

TEST_F(RunnerChecks, SessionAnswersEveryRequestOnOneLink) {
    q7e2e::Emulator emu({"--model", "dv-128-k1"});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    const QString golden = Path("s.png");
    // The order matters: the golden is written by the eighth request that gets an answer and
    // compared by the ninth, and nothing is drawn between that and the saving of now.png. The send
    // after "close" is there to stay unanswered.
    const QByteArray requests = "{\"op\": \"send\", \"hex\": \"45\"}\n"
                                "{\"op\": \"send\", \"hex\": \"45\", \"expect\": \"nak\"}\n"
                                "not json\n"
                                "{\"hex\": \"45\"}\n"
                                "{\"op\": \"fly\"}\n"
                                "{\"op\": \"script\", \"path\": \"" +
                                Path("missing.Q7ScrpObj").toUtf8() +
                                "\"}\n"
                                "\n"
                                "{\"op\": \"send\", \"hex\": \"43 40 40 20 F8 00\"}\n"
                                "{\"op\": \"expect_screen\", \"golden\": \"" +
                                golden.toUtf8() +
                                "\", \"update\": true}\n"
                                "{\"op\": \"expect_screen\", \"golden\": \"" +
                                golden.toUtf8() +
                                "\", \"tolerance\": 0, \"masks\": [[0, 0, 10, 10]]}\n"
                                "{\"op\": \"screen\", \"png\": \"" +
                                Path("now.png").toUtf8() +
                                "\"}\n"
                                "{\"op\": \"close\"}\n"
                                "{\"op\": \"send\", \"hex\": \"45\"}\n";
    const RunOutput r = RunRunner({"--port", QString::fromStdString(emu.SlavePath()), "--session"},
                                  {.input = requests});
    // Refused requests and a failed expectation show up in their replies and leave the exit status
    // of the session at 0.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> replies = Lines(r.out);
    // Thirteen lines go in and eleven replies come out: the blank line gets none, and neither does
    // the send after "close". The indexes below therefore skip the blank line, so replies[6]
    // belongs to the send that follows it.
    ASSERT_EQ(replies.size(), 11u) << r.out;
    EXPECT_TRUE(Has(replies[0], "\"ok\":true") && Has(replies[0], "\"outcome\":\"<Ack>\"") &&
                Has(replies[0], "\"reply\":\"06\"") && Has(replies[0], "\"seconds\":"))
        << replies[0];
    EXPECT_TRUE(Has(replies[1], "\"ok\":false") &&
                Has(replies[1], "\"error\":\"expected <Nak>, got <Ack>\""))
        << replies[1];
    EXPECT_TRUE(Has(replies[2], "{\"ok\":false,\"error\":\"not JSON: at byte 0")) << replies[2];
    // The quotes around op are part of a JSON string in the reply, so they arrive with a backslash
    // in front, and the C++ literal has to escape both characters.
    EXPECT_TRUE(Has(replies[3], "needs \\\"op\\\"")) << replies[3];
    EXPECT_TRUE(Has(replies[4], "unknown op: fly")) << replies[4];
    EXPECT_TRUE(Has(replies[5], "Cannot read")) << replies[5];
    EXPECT_TRUE(Has(replies[6], "\"ok\":true")) << replies[6];
    EXPECT_TRUE(Has(replies[7], "\"ok\":true")) << replies[7];
    EXPECT_TRUE(Has(replies[8], "\"ok\":true")) << replies[8];
    EXPECT_TRUE(Has(replies[9], "\"ok\":true") && Has(replies[9], "\"width\":128")) << replies[9];
    // Compared whole, unlike the others: the answer to "close" carries no further fields, such as
    // the seconds of a send.
    EXPECT_EQ(replies[10], "{\"ok\":true}");
    EXPECT_EQ(QImage(Path("now.png")), QImage(golden));
    // The log went to stderr; the link was opened once and closed at the end.
    EXPECT_TRUE(Has(r.err, "Erase")) << r.err;
    EXPECT_TRUE(Has(r.err, emu.SlavePath() + " Closed")) << r.err;
}

} // namespace

namespace {

// The blocks of the README's CI example, by the name in the comment before each.
std::map<std::string, std::string> ReadmeExample() {
    // A small state machine: a marker line sets the name, the next bare ``` opens the block and
    // the one after it closes and stores it. Closing clears the name, so a block with no marker of
    // its own is passed over. A later block with the same name replaces the earlier one.
    std::map<std::string, std::string> blocks;
    std::istringstream in(ReadText(QString::fromUtf8(Q7_README)));
    std::string line, name;
    bool inside = false;
    std::string body;
    const std::string marker = "<!-- ci-example: ";
    while (std::getline(in, line)) {
        // rfind with position 0 tests just the start of the line, so a marker quoted in the middle
        // of a sentence does not count.
        if (line.rfind(marker, 0) == 0) {
            // The marker is 17 characters long. In "<!-- ci-example: update -->" the closing "
            // -->" is found at 23, and 23 - 17 = 6 characters from 17 on give "update".
            name = line.substr(marker.size(), line.find(" -->") - marker.size());
        } else if (!name.empty() && line == "```") {
            // Opening and closing fences have to be exactly ```. One with a language after it does
            // not match here and so does not open a block.
            if (inside) {
                blocks[name] = body;
                name.clear();
                body.clear();
            }
            inside = !inside;
        } else if (inside) {
            // getline strips the newline, and it is put back because the body is used as a file or
            // a shell script, where line ends matter.
            body += line + "\n";
        }
    }
    return blocks;
}

RunOutput RunShell(const std::string& script, const QString& workDir) {
    // The folders of the runner and emulator under test go to the front of the PATH, so the README
    // can call the programs by bare name without picking up other copies installed on the machine.
    const QStringList tools = {
        QFileInfo(q7e2e::RunnerPath()).absolutePath(),
        QFileInfo(QString::fromStdString(q7e2e::EmulatorPath())).absolutePath()};
    // The whole block is one argument to -c, so the exit code is that of the shell, which by
    // default is the status of the last command in the block.
    return q7e2e::RunProgram("/bin/sh", {"-c", QString::fromStdString(script)},
                             ProgramSetup{.workDir = workDir, .pathFirst = tools});
}

TEST_F(RunnerChecks, ReadmeCiExampleRunsAsWritten) {
    const auto blocks = ReadmeExample();
    // These three assertions come first because at() below throws for a name that is not in the
    // map.
    ASSERT_EQ(blocks.count("checks/smoke.txt"), 1u);
    ASSERT_EQ(blocks.count("update"), 1u);
    ASSERT_EQ(blocks.count("check"), 1u);
    // An ofstream does not create folders. The goldens folder under checks is not made here, so it
    // has to come from running the "update" block itself.
    ASSERT_TRUE(QDir(dir.path()).mkpath("checks"));
    {
        // The inner scope closes the stream, which puts the text on disk before the shell starts
        // the runner.
        std::ofstream text(Path("checks/smoke.txt").toStdString());
        text << blocks.at("checks/smoke.txt");
    }
    const RunOutput made = RunShell(blocks.at("update"), dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    const QImage golden(Path("checks/goldens/circle.png"));
    ASSERT_FALSE(golden.isNull()) << made.out;
    // Guards against a golden of an empty screen, which the later check would match just as well.
    EXPECT_NE(golden.pixelColor(64, 64), QColor(0, 0, 0));

    const RunOutput checked = RunShell(blocks.at("check"), dir.path());
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    EXPECT_TRUE(Has(checked.out, "): passed")) << checked.out;
    EXPECT_TRUE(Has(ReadText(Path("report.xml")), "tests=\"1\" failures=\"0\""));
    EXPECT_FALSE(ReadText(Path("log.jsonl")).empty());

    // The same job with a golden that no longer matches fails and leaves the pictures.
    QImage changed = golden.convertToFormat(QImage::Format_RGB888);
    // A single changed pixel is enough, so the README's check has to leave less than one pixel of
    // slack at this spot.
    changed.setPixelColor(64, 64, QColor(0, 255, 0));
    ASSERT_TRUE(changed.save(Path("checks/goldens/circle.png")));
    const RunOutput failed = RunShell(blocks.at("check"), dir.path());
    EXPECT_EQ(failed.exitCode, 7) << failed.out << failed.err;
    // The 9 is the line of the screen check within the README's smoke.txt block. Adding or
    // removing a line above it there means changing this number too.
    EXPECT_TRUE(Has(failed.out, "smoke.txt:9: the screen differs from")) << failed.out;
    EXPECT_TRUE(QFileInfo::exists(Path("artifacts/circle.diff.png")));
    EXPECT_TRUE(QFileInfo::exists(Path("artifacts/circle.actual.png")));
    EXPECT_TRUE(Has(ReadText(Path("report.xml")), "failures=\"1\""));
}

TEST_F(RunnerChecks, ScriptTextExpectationsAreNotModuleBytes) {
    {
        std::ofstream text(Path("with.txt").toStdString());
        // The second file has blank lines where this one has expect lines, so the command lines
        // are at the same line numbers and the expectations are the one difference. The first
        // expect line also carries a trailing comment after a semicolon.
        text << "E\nexpect ack ; the reply\nV value=0\nexpect nak\n0x0C\n";
        std::ofstream plain(Path("without.txt").toStdString());
        plain << "E\n\nV value=0\n\n0x0C\n";
    }
    const RunOutput a = RunRunner({"--assemble", Path("with.txt"), "--record", Path("with")});
    const RunOutput b = RunRunner({"--assemble", Path("without.txt"), "--record", Path("without")});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(ReadText(Path("with.Q7ScrpObj")), ReadText(Path("without.Q7ScrpObj")));
    // The length 4 has to be given: without it the string would end at the zero byte and hold just
    // 45 56. E gives 45, V with value 0 gives 56 00, and 0x0C stands for itself.
    EXPECT_EQ(ReadText(Path("with.Q7ScrpObj")), std::string("\x45\x56\x00\x0C", 4));

    q7e2e::Emulator emu({"--model", "dv-128-k1"});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    const RunOutput r = RunRunner(
        {"--port", QString::fromStdString(emu.SlavePath()), "--script-text", Path("with.txt")});
    EXPECT_EQ(r.exitCode, 7) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, Path("with.txt").toStdString() + ":4: expected <Nak>, got <00 "))
        << r.out;
    EXPECT_TRUE(Has(r.out, "FAILED: 1 expectation failed")) << r.out;

    // An expect line before any command, or one it cannot read, is a file error.
    {
        std::ofstream text(Path("bad.txt").toStdString());
        text << "expect ack\nE\nexpect maybe\n";
    }
    // Both bad lines are looked for in the output of this one run, so reading the file has to go
    // on after the first error and collect the second.
    const RunOutput bad = RunRunner({"--no-display", "--script-text", Path("bad.txt")});
    EXPECT_EQ(bad.exitCode, 5) << bad.out << bad.err;
    EXPECT_TRUE(Has(bad.err, "bad.txt:1: an expect line goes after a command")) << bad.err;
    EXPECT_TRUE(Has(bad.err, "bad.txt:3: expect needs ack")) << bad.err;
}

} // namespace

namespace {

// The window's other operations as steps: each with its happy path, a failure and its
// exit status, against the emulator. "@" in a text stands for the test's folder.
struct StepCase {
    // Becomes the last part of the GoogleTest name, so it has to be unique and made of letters,
    // digits and underscores.
    const char* name;
    // Options for starting the emulator. When empty, it runs with its defaults.
    std::vector<std::string> emulator;
    // The runner's arguments after --port, as they would stand on the command line.
    std::vector<std::string> steps;
    int exitCode;
    // Each of these has to appear somewhere in the runner's standard output; their order is not
    // checked.
    std::vector<std::string> says;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StepCase. Without it, a failing case would be printed as a dump of raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

// Several rows work in pairs: --erase-flash is refused with 0x11 and accepted with 0xA5, and the
// echo test passes with the emulator's --echo and fails without it. The module refusing a step
// gives 6, echoed bytes that do not match give 7.
const StepCase kStepCases[] = {
    {"diagnostics",
     {"--stack", "77", "--extended-rc", "9"},
     {"--diagnostic", "stack", "--diagnostic", "rc", "--diagnostic", "csd"},
     0,
     {"Highest stack used= 77", "RC = 9", "Device Capacity 1,073,741,824",
      "Step 3 (--diagnostic csd): passed"}},
    {"flash_page",
     {"--flash", "@/flash.bin"},
     {"--flash-page", "0=@/page.bin"},
     0,
     {"Step 1 (--flash-page 0=@/page.bin): passed"}},
    {"erase_refused",
     {},
     {"--erase-flash", "0x11", "--send", "45"},
     6,
     {"Step 1 (--erase-flash 0x11): FAILED: the module did not erase its flash: <Nak>"}},
    {"erase", {}, {"--erase-flash", "0xA5"}, 0, {"Step 1 (--erase-flash 0xA5): passed"}},
    {"echo", {"--echo"}, {"--echo-test", "4:12"}, 0, {"Step 1 (--echo-test 4:12): passed"}},
    // Without --echo a "Z" is sleep: nothing comes back.
    {"echo_unanswered",
     {},
     {"--echo-test", "2"},
     7,
     {"Step 1 (--echo-test 2): FAILED: ", "bytes came back different"}},
    {"sector_test", {}, {"--test", "sectors=3"}, 0, {"Verify of 3 Sectors - OK"}},
    {"card_helpers",
     {"--model", "vireon-240x320"},
     {"--fat-write", "NOTE.TXT=@/note.txt", "--dir", "*", "--init-usd"},
     0,
     {"NOTE.TXT", "Step 2 (--dir *): passed", "Step 3 (--init-usd): passed"}},
    {"macro",
     {"--model", "vireon-240x320"},
     {"--macro", "triangle-rect-circle=10,20", "--macro", "power-off"},
     0,
     {"Step 1 (--macro triangle-rect-circle=10,20): passed", "Step 2 (--macro power-off): passed"}},
    // A one-byte module cannot take the guide screen's x of 320: nothing of it goes out.
    {"macro_refused",
     {"--model", "dv-128-k1"},
     {"--macro", "pending"},
     6,
     {"Step 1 (--macro pending): FAILED: ", "255"}},
};

// A fixture of its own because TEST_P needs one that carries the parameter. Each table row gets a
// new folder and, in the test body, a new emulator, so no row sees what another one wrote.
class RunnerSteps : public ::testing::TestWithParam<StepCase> {
  protected:
    QTemporaryDir dir;
    // Takes the text by value and edits that copy, so the shared table stays as written.
    // "0=@/page.bin" comes back with the folder's path in place of the "@".
    std::string In(std::string text) const {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
            text.replace(at, 1, dir.path().toStdString());
        return text;
    }
};

std::string FlashBytes() {
    std::string flash(512, '\0');
    // The stored byte is i * 7 modulo 256, so byte 37 holds 259 - 256 = 3. As 7 is odd, the first
    // 256 bytes take on each value once, zero included, and the pattern then repeats.
    for (std::size_t i = 0; i < flash.size(); ++i)
        flash[i] = static_cast<char>(i * 7);
    return flash;
}

TEST_P(RunnerSteps, RunAgainstTheEmulator) {
    const StepCase& c = GetParam();
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the emulator starts. Both files are written for each row, whether it
        // uses them or not.
        std::ofstream(In("@/flash.bin"), std::ios::binary) << FlashBytes();
        std::ofstream(In("@/note.txt")) << "a card file\n";
    }
    std::vector<std::string> options;
    for (const std::string& o : c.emulator)
        options.push_back(In(o));
    q7e2e::Emulator emu(options);
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    QStringList args = {"--port", QString::fromStdString(emu.SlavePath())};
    for (const std::string& s : c.steps)
        args << QString::fromStdString(In(s));
    const RunOutput r = RunRunner(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    // The expected texts go through In as well, because the step lines repeat the arguments with
    // the real path in them.
    for (const std::string& part : c.says)
        EXPECT_TRUE(Has(r.out, In(part))) << part << "\n" << r.out;
    // This row leaves a file behind, so its contents are compared too: the page read has to equal
    // the bytes the emulator's flash was loaded with. The name is wrapped in a std::string because
    // == on two char pointers would compare addresses.
    if (std::string(c.name) == "flash_page") {
        EXPECT_EQ(ReadText(QString::fromStdString(In("@/page.bin"))), FlashBytes());
    }
}

// The lambda names each instance after its row, so a failure shows up as flash_page and not as an
// index.
INSTANTIATE_TEST_SUITE_P(Operations, RunnerSteps, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunnerChecks, LookUpsNeedAModule) {
    // The look-ups need a module: without one the step says so, exit 6.
    const RunOutput none = RunRunner({"--no-display", "--diagnostic", "csd"});
    // The missing module makes this a failed step and not a bad option, so the status is 6 and the
    // step gets its outcome line.
    EXPECT_EQ(none.exitCode, 6) << none.out;
    EXPECT_TRUE(Has(none.out, "Step 1 (--diagnostic csd): FAILED: no module to ask")) << none.out;
}

} // namespace

namespace {

TEST_F(RunnerChecks, MacrosDrawWhatTheModuleDraws) {
    q7e2e::Emulator emu({"--model", "vireon-240x320", "--screen", Path("emu.bmp").toStdString()});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    const RunOutput r = RunRunner({"--port", QString::fromStdString(emu.SlavePath()), "--send",
                                   "45", "--macro", "chart=40", "--macro", "lg-rrect", "--macro",
                                   "sm-rrect", "--png", Path("panel.png")});
    // The emulator is stopped before emu.bmp is read, so it cannot still be changing the file
    // during the comparison.
    emu.Stop();
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "Step 2 (--macro chart=40): passed")) << r.out;
    EXPECT_TRUE(Has(r.out, "Step 4 (--macro sm-rrect): passed")) << r.out;
    const QImage panel(Path("panel.png"));
    // The bar across the top, over the chart.
    EXPECT_EQ(panel.pixelColor(100, 8), QColor(0, 0, 248));
    // Both pictures are brought to one format first, since QImage's comparison takes the format
    // into account and a BMP and a PNG may load differently.
    EXPECT_EQ(QImage(Path("emu.bmp")).convertToFormat(QImage::Format_RGB888),
              panel.convertToFormat(QImage::Format_RGB888));
    const RunOutput bad = RunRunner({"--no-display", "--macro", "chart=101"});
    // A value the macro does not take is a mistake on the command line, hence 2 and a message on
    // stderr, where a macro the module cannot take gives 6.
    EXPECT_EQ(bad.exitCode, 2) << bad.out << bad.err;
    EXPECT_TRUE(Has(bad.err, "--macro: not one of")) << bad.err;
}

TEST_F(RunnerChecks, PicturesAreDrawnReadBackAndSent) {
    QImage red(4, 4, QImage::Format_RGB888);
    // 248 is the highest red that five bits can hold, so the colour passes through the module's
    // pixels unchanged and can be compared exactly.
    red.fill(QColor(248, 0, 0));
    ASSERT_TRUE(red.save(Path("red.png")));
    q7e2e::Emulator emu({"--model", "dv-128-k1", "--screen", Path("emu.bmp").toStdString()});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    const RunOutput r =
        RunRunner({"--port", QString::fromStdString(emu.SlavePath()), "--send", "45", "--picture",
                   Path("red.png"), "--at", "10,12", "--size", "8,6", "--png", Path("panel.png")});
    emu.Stop();
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "--picture " + Path("red.png").toStdString() +
                               " --at 10,12 --size 8,6): passed"))
        << r.out;
    const QImage panel(Path("panel.png"));
    // The 4 x 4 picture is stretched to 8 x 6 at 10,12, so it covers x 10..17 and y 12..17. The
    // three checks take its first pixel, its last one and the one just right of that.
    EXPECT_EQ(panel.pixelColor(10, 12), QColor(248, 0, 0));
    EXPECT_EQ(panel.pixelColor(17, 17), QColor(248, 0, 0));
    EXPECT_EQ(panel.pixelColor(18, 17), QColor(0, 0, 0));
    // What went out is what the panel shows: the module drew the same.
    EXPECT_EQ(QImage(Path("emu.bmp")).convertToFormat(QImage::Format_RGB888),
              panel.convertToFormat(QImage::Format_RGB888));

    // The panel's refusals: one-byte coordinates on this module.
    const RunOutput refused =
        RunRunner({"--no-display", "--picture", Path("red.png"), "--at", "300,0"});
    EXPECT_EQ(refused.exitCode, 6) << refused.out << refused.err;
    EXPECT_TRUE(Has(refused.out, "FAILED: ")) << refused.out;
    const RunOutput missing =
        RunRunner({"--no-display", "--picture", Path("none.png"), "--send", "45"});
    EXPECT_EQ(missing.exitCode, 5) << missing.out;
    // The send stands after the missing picture, and no trace of it in the output shows that the
    // run stopped before its first step.
    EXPECT_FALSE(Has(missing.out, "Erase")) << missing.out;
}

} // namespace

namespace {

// Hostile and mistaken requests are answered one by one and the session goes on.
TEST_F(RunnerChecks, SessionRefusesBadRequestsAndGoesOn) {
    QImage green(2, 2, QImage::Format_RGB888);
    // 252 is the highest green that six bits can hold, 63 * 4, so it comes back from the panel
    // unchanged.
    green.fill(QColor(0, 252, 0));
    ASSERT_TRUE(green.save(Path("g.png")));
    QByteArray requests;
    // At 100000 bytes this line stays under the length limit of 1048576, so it is the nesting that
    // gets it refused.
    requests += QByteArray(100000, '[') + "\n";                    // too deep
    // With its two quotes the line is 1048576 + 12 bytes long, just over the limit.
    requests += "\"" + QByteArray(1024 * 1024 + 10, 'a') + "\"\n"; // too long
    requests += "[1, 2]\n";                                        // not an object
    requests += "{\"op\": \"send\", \"hex\": \"4\"}\n";            // half a byte
    // One more than the 500 sectors allowed.
    requests += "{\"op\": \"test\", \"what\": \"sectors\", \"count\": 501}\n";
    // The mask is refused for its width of 0, before the golden, which does not exist, comes into
    // it.
    requests += "{\"op\": \"expect_screen\", \"golden\": \"x.png\", \"masks\": [[0, 0, 0, 1]]}\n";
    // The 2 x 2 picture is stretched to 4 x 4 at 3,4 and so covers x 3..6 and y 4..7. The screen
    // has to be saved before the last request, whose 45 erases it.
    requests += "{\"op\": \"picture\", \"path\": \"" + Path("g.png").toUtf8() +
                "\", \"x\": 3, \"y\": 4, \"width\": 4, \"height\": 4}\n";
    requests += "{\"op\": \"screen\", \"png\": \"" + Path("s.png").toUtf8() + "\"}\n";
    requests += "{\"op\": \"send\", \"hex\": \"45\"}"; // the last line without its newline
    const RunOutput r = RunRunner({"--no-display", "--session"}, {.input = requests});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> replies = Lines(r.out);
    // Nine lines give nine replies, the unterminated last one included. There is no "close" here,
    // so the end of the input ends the session. The message is cut to 2000 characters in case a
    // reply repeats one of the huge requests.
    ASSERT_EQ(replies.size(), 9u) << r.out.substr(0, 2000);
    EXPECT_TRUE(Has(replies[0], "nesting no deeper than 64")) << replies[0];
    EXPECT_TRUE(Has(replies[1], "request longer than 1048576 bytes")) << replies[1];
    EXPECT_TRUE(Has(replies[2], "a request is a JSON object")) << replies[2];
    EXPECT_TRUE(Has(replies[3], "not a command in hex")) << replies[3];
    EXPECT_TRUE(Has(replies[4], "not sectors=1..500")) << replies[4];
    EXPECT_TRUE(Has(replies[5], "\\\"masks\\\" must be a list")) << replies[5];
    EXPECT_TRUE(Has(replies[6], "\"ok\":true")) << replies[6];
    EXPECT_TRUE(Has(replies[7], "\"ok\":true")) << replies[7];
    // With no module attached a send without an expectation still counts as ok, and the outcome
    // says why there is no reply.
    EXPECT_TRUE(Has(replies[8], "\"ok\":true") && Has(replies[8], "\"outcome\":\"<No Display>\""))
        << replies[8];
    const QImage screen(Path("s.png"));
    EXPECT_EQ(screen.pixelColor(3, 4), QColor(0, 252, 0));
    EXPECT_EQ(screen.pixelColor(6, 7), QColor(0, 252, 0));
    // One pixel beyond the picture in both directions, so a picture drawn too large would be
    // noticed.
    EXPECT_EQ(screen.pixelColor(7, 8), QColor(0, 0, 0));
}

} // namespace

namespace {

// An image set's entries by their place in the name list, each at its own size.
TEST_F(RunnerChecks, ImageSetEntriesByNumber) {
    // "b" at 0: 2 x 2 red; "a" at 14: 3 x 1 blue (16-bit pixels, high byte first).
    const std::string vxi = std::string("\x00\x02\x00\x02\x00\x00", 6) +
                            std::string("\xF8\x00\xF8\x00\xF8\x00\xF8\x00", 8) +
                            std::string("\x00\x03\x00\x01\x00\x00", 6) +
                            std::string("\x00\x1F\x00\x1F\x00\x1F", 6);
    std::ofstream(Path("set.vxi").toStdString(), std::ios::binary) << vxi;
    // The offsets are hexadecimal: "a" starts at e, which is 14, after the 6 header bytes and 8
    // pixel bytes of "b". The names are listed in reverse on purpose, so that the order in the
    // file and the order by name differ.
    std::ofstream(Path("set.dat").toStdString()) << "\"b\" 0 0\n\"a\" e 0\n";
    const RunOutput r = RunRunner({"--no-display", "--picture", Path("set.vxi"), "--at", "5,5",
                                   "--image", "1", "--picture", Path("set.vxi"), "--at", "20,20",
                                   "--image", "2", "--png", Path("p.png")});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const QImage p(Path("p.png"));
    // --image 1 gives the blue "a" although "b" comes first in both files. At 3 x 1 it covers x
    // 5..7, so x 8 is still black.
    EXPECT_EQ(p.pixelColor(5, 5), QColor(0, 0, 248));
    EXPECT_EQ(p.pixelColor(7, 5), QColor(0, 0, 248));
    EXPECT_EQ(p.pixelColor(8, 5), QColor(0, 0, 0));
    // The red 2 x 2 entry at 20,20 ends at 21,21, and x 22 lies outside it.
    EXPECT_EQ(p.pixelColor(21, 21), QColor(248, 0, 0));
    EXPECT_EQ(p.pixelColor(22, 21), QColor(0, 0, 0));
    // The bytes sent carry the position 05 05, the entry's own size 03 01 and its three pixels 00
    // 1F, and nothing of the other entry.
    EXPECT_TRUE(Has(r.out, "Image 0.000 [49 05 05 03 01 10 00 1F 00 1F 00 1F] <No Display>"))
        << r.out;

    const RunOutput past =
        RunRunner({"--no-display", "--picture", Path("set.vxi"), "--image", "3"});
    // The number is well-formed but the set has no such entry, which makes it a file problem with
    // status 5 and not a bad option.
    EXPECT_EQ(past.exitCode, 5) << past.out;
    EXPECT_TRUE(Has(past.err, "no entry 3 (the set lists 2)")) << past.err;
}

} // namespace
