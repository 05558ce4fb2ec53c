// The headless runner as users run it: a child process, against the emulator or in
// No Display mode, checked by its exit status, its output and the files it writes.

#include "Emulator.h"
#include "ProgramRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using q7e2e::Lines;
using q7e2e::ReadAll;
using q7e2e::RunProgram;
using q7e2e::RunRunner;
using q7e2e::ToolFile;
using q7e2e::WriteBytes;
using RunResult = q7e2e::ProgramRun;

QString BundledRom(const char* name) {
    return ToolFile(QStringLiteral("Disp/H/") + QString::fromUtf8(name));
}

class Runner : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

struct ModelScript {
    const char* model;
    const char* rom;
    std::vector<std::vector<unsigned char>> commands;
};

// Erase, a filled circle, an outline rectangle, a line and a text, in the coordinate
// widths of each model's device class.
const ModelScript kModelScripts[] = {
    {"dv-128-k1",
     "Dv-128-K1.Q7Rom", // class 0: one-byte coordinates
     {{0x45},
      {0x43, 0x40, 0x40, 0x20, 0xF8, 0x00},
      {0x70, 0x01},
      {0x72, 0x05, 0x05, 0x50, 0x30, 0x07, 0xE0},
      {0x4C, 0x00, 0x7F, 0x7F, 0x00, 0xFF, 0xE0},
      {0x53, 0x04, 0x60, 0x02, 0xFF, 0xFF, 0x01, 0x01, 'H', 'i', '!', 0x00}}},
    {"vireon-240x320",
     "Vireon-240x320.Q7Rom", // class 1: two-byte coordinates
     {{0x45},
      {0x43, 0x00, 0x78, 0x01, 0x00, 0x00, 0x50, 0xF8, 0x00},
      {0x70, 0x01},
      {0x72, 0x00, 0x05, 0x00, 0x05, 0x00, 0xE0, 0x01, 0x30, 0x07, 0xE0},
      {0x4C, 0x00, 0x00, 0x01, 0x3F, 0x00, 0xEF, 0x00, 0x00, 0xFF, 0xE0},
      {0x53, 0x00, 0x04, 0x01, 0x00, 0x03, 0xFF, 0xFF, 0x02, 0x02, 'H', 'i', '!', 0x00}}},
};

void PrintTo(const ModelScript& script, std::ostream* os) {
    *os << script.model;
}

class RunnerAgainstEmulator : public ::testing::TestWithParam<ModelScript> {
  protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_P(RunnerAgainstEmulator, SendsExactlyTheScriptAndDrawsTheSameScreen) {
    const auto& commands = GetParam().commands;
    std::vector<unsigned char> script;
    for (const auto& c : commands)
        script.insert(script.end(), c.begin(), c.end());
    script.push_back(0x0C);
    WriteBytes(Path("draw.Q7ScrpObj"), script);

    const QString trace = Path("trace.txt");
    const QString screen = Path("screen.bmp");
    q7e2e::Emulator emu({"--model", GetParam().model, "--trace", trace.toStdString(), "--screen",
                         screen.toStdString()});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();

    const RunResult r = RunRunner({"--port", QString::fromStdString(emu.SlavePath()), "--rom",
                                   BundledRom(GetParam().rom), "--script", Path("draw.Q7ScrpObj"),
                                   "--bmp", Path("runner.bmp")});
    emu.Stop(); // writes the emulator's screen
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::vector<std::string> traced = Lines(ReadAll(trace).toStdString());
    ASSERT_GE(traced.size(), commands.size());
    const std::size_t opening = traced.size() - commands.size();
    for (std::size_t i = 0; i < opening; ++i)
        EXPECT_TRUE(traced[i] == "55" || traced[i].rfind("56", 0) == 0 || traced[i] == "7A")
            << traced[i]; // autobaud, version, status
    for (std::size_t i = 0; i < commands.size(); ++i) {
        std::string hex;
        for (unsigned char b : commands[i]) {
            char two[4];
            std::snprintf(two, sizeof two, hex.empty() ? "%02X" : " %02X", b);
            hex += two;
        }
        EXPECT_EQ(traced[opening + i], hex);
    }

    const QByteArray runnerBmp = ReadAll(Path("runner.bmp"));
    const QByteArray emulatorBmp = ReadAll(screen);
    ASSERT_FALSE(runnerBmp.isEmpty());
    EXPECT_EQ(runnerBmp, emulatorBmp);
    const std::vector<std::string> log = Lines(r.out);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), emu.SlavePath() + " Closed");
}

INSTANTIATE_TEST_SUITE_P(Models, RunnerAgainstEmulator, ::testing::ValuesIn(kModelScripts),
                         [](const auto& info) {
                             std::string name = info.param.model;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Written to the emulator's card and read back in one run, in command-line order; the
// read covers whole sectors, so the tail of the last one is the zeros it was padded with.
TEST_F(Runner, SectorsWrittenAndReadBackAreByteIdentical) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{511}, std::size_t{512},
                                   std::size_t{513}, std::size_t{100000}}) {
        std::vector<unsigned char> data(size);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<unsigned char>(i * 31 + size);
        WriteBytes(Path("in.bin"), data);
        const std::size_t sectors = (size + 511) / 512;
        q7e2e::Emulator emu({"--model", "dv-128-k1"});
        ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
        const RunResult r =
            RunRunner({"--port", QString::fromStdString(emu.SlavePath()), "--speed", "115200",
                       "--write-sectors", "70000=" + Path("in.bin"), "--read-sectors",
                       QString("70000+%1=").arg(sectors) + Path("out.bin")});
        ASSERT_EQ(r.exitCode, 0) << size << r.err << r.out;
        QByteArray expected(reinterpret_cast<const char*>(data.data()), static_cast<int>(size));
        expected.append(QByteArray(static_cast<int>(sectors * 512 - size), '\0'));
        EXPECT_EQ(ReadAll(Path("out.bin")), expected) << size;
        int totals = 0;
        int rates = 0;
        const std::string counted =
            std::to_string(sectors) + (sectors == 1 ? " sector in " : " sectors in ");
        for (const std::string& line : Lines(r.out)) {
            totals += line.rfind("Total time =  ", 0) == 0 ? 1 : 0;
            // How many went, and how fast, beside the time.
            rates += line.rfind(counted, 0) == 0 && line.find(" s, ") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(totals, 2) << r.out;
        EXPECT_EQ(rates, 2) << r.out;
    }
}

// The module stops answering after the first sector: the run fails with 6 and the PC
// file it was to replace keeps its old bytes.
TEST_F(Runner, AFailedSectorReadWritesNoFile) {
    q7e2e::Emulator emu({"--model", "dv-128-k1", "--drop-after", "4"});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    WriteBytes(Path("out.bin"), {1, 2, 3});
    const RunResult r = RunRunner({"--port", QString::fromStdString(emu.SlavePath()),
                                   "--read-sectors", "0+3=" + Path("out.bin")});
    EXPECT_EQ(r.exitCode, 6) << r.out;
    EXPECT_NE(r.out.find("Error reading Sector 1,bytes read = 0"), std::string::npos) << r.out;
    EXPECT_EQ(ReadAll(Path("out.bin")), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.bin"});
}

// "@I" draws on the module from its card, and the runner's simulation reads the same
// sectors back: both screens end up alike, and the reads are not in the log.
TEST_F(Runner, CopyMcToScreenIsSimulatedFromTheModulesCard) {
    std::vector<unsigned char> block(1024);
    for (std::size_t i = 0; i < block.size(); i += 2) {
        block[i] = static_cast<unsigned char>(0xF8 - i / 16);
        block[i + 1] = static_cast<unsigned char>(i * 3);
    }
    WriteBytes(Path("block.bin"), block);
    const QString screen = Path("screen.bmp");
    // Status bit 3 set: the module takes the long "@I" layout, with the block's size.
    q7e2e::Emulator emu(
        {"--model", "dv-128-k1", "--status", "0xA8", "--screen", screen.toStdString()});
    ASSERT_FALSE(emu.SlavePath().empty()) << emu.Error();
    const RunResult r = RunRunner({"--port", QString::fromStdString(emu.SlavePath()), "--send",
                                   "45", "--write-sectors", "200=" + Path("block.bin"), "--send",
                                   "40 49 05 07 10 20 10 00 00 C8", "--bmp", Path("runner.bmp")});
    emu.Stop();
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const QByteArray runnerBmp = ReadAll(Path("runner.bmp"));
    ASSERT_FALSE(runnerBmp.isEmpty());
    EXPECT_EQ(runnerBmp, ReadAll(screen));
    EXPECT_EQ(r.out.find("Read Sector"), std::string::npos) << r.out;
    const QImage image(Path("runner.bmp"));
    EXPECT_NE(image.pixelColor(5, 7), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(21, 7), QColor(0, 0, 0));
}

TEST_F(Runner, AnUnreadableSectorFileIsAFileError) {
    const RunResult r = RunRunner({"--no-display", "--write-sectors", "0=" + Path("missing.bin")});
    EXPECT_EQ(r.exitCode, 5) << r.out;
    EXPECT_NE(r.err.find("missing.bin"), std::string::npos) << r.err;
}

TEST_F(Runner, NoDisplayCircleIsLoggedAndDrawn) {
    const RunResult r =
        RunRunner({"--no-display", "--send", "43 00 00 08 00 1F", "--bmp", Path("c.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> log = Lines(r.out);
    ASSERT_EQ(log.size(), 3u) << r.out;
    EXPECT_EQ(log[0], "Circle 0.000 [43 00 00 08 00 1F] <No Display>");
    EXPECT_EQ(log[1], "Step 1 (--send 43 00 00 08 00 1F): passed");
    EXPECT_EQ(log[2], "No Display Closed");

    const QImage image(Path("c.bmp"));
    ASSERT_EQ(image.size(), QSize(128, 128));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 248));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 248));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(0, 0, 0));
}

// A ROM image that powers up in landscape: No Display mode takes the image's start
// orientation, as opening in the window does, so the panel is wider than high.
TEST_F(Runner, NoDisplayTakesTheRomsStartOrientation) {
    const QString romgen = ToolFile("q7romgen");
    const QString rom = Path("land.Q7Rom");
    QProcess gen;
    gen.start(romgen, {"--layout", "large", "--width", "240", "--height", "320", "--device-type",
                       "1", "--name", "Land", "--orientation", "249", "--out", rom});
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();

    const RunResult r = RunRunner({"--rom", rom, "--send", "45", "--bmp", Path("land.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(QImage(Path("land.bmp")).size(), QSize(320, 240));
}

// The demo that scripts/run shows without a display: it runs to its exit command
// without a message and leaves a picture of many colours.
TEST_F(Runner, BundledDemoRunsToItsEnd) {
    const QString demo = ToolFile("Demo/demo.Q7ScrpObj");
    ASSERT_TRUE(QFileInfo::exists(demo)) << demo.toStdString();
    const RunResult r = RunRunner({"--no-display", "--script", demo, "--bmp", Path("demo.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("message: "), std::string::npos) << r.err;
    const std::vector<std::string> log = Lines(r.out);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3].rfind("Exit MC Program ", 0), 0u) << log[log.size() - 3];
    EXPECT_EQ(log[log.size() - 2], "Step 1 (--script " + demo.toStdString() + "): passed");

    const QImage image(Path("demo.bmp"));
    ASSERT_EQ(image.size(), QSize(128, 128));
    std::vector<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::find(colours.begin(), colours.end(), image.pixel(x, y)) == colours.end())
                colours.push_back(image.pixel(x, y));
    EXPECT_GE(colours.size(), 6u);
}

// --demo picks the demo made for the module's device class: the class-0 one stops on
// a class-1 module at its first command, the class-1 one draws all over the panel.
TEST_F(Runner, DemoFitsTheModulesDeviceClass) {
    const struct {
        const char* rom;
        QSize size;
    } cases[] = {{"Dv-128-K1.Q7Rom", {128, 128}}, {"Vireon-240x320.Q7Rom", {240, 320}}};
    for (const auto& c : cases) {
        const QString bmp = dir.filePath(QString("demo-%1.bmp").arg(c.rom));
        const RunResult r = RunRunner(
            {"--rom", ToolFile((std::string("Disp/H/") + c.rom).c_str()), "--demo", "--bmp", bmp});
        ASSERT_EQ(r.exitCode, 0) << c.rom << r.err;
        EXPECT_EQ(r.err.find("message: "), std::string::npos) << c.rom << r.err;
        const QImage image(bmp);
        ASSERT_EQ(image.size(), c.size) << c.rom;
        // The picture reaches the lower right quarter: laid out for this panel.
        std::vector<QRgb> colours;
        for (int y = c.size.height() / 2; y < c.size.height(); ++y)
            for (int x = c.size.width() / 2; x < c.size.width(); ++x)
                if (std::find(colours.begin(), colours.end(), image.pixel(x, y)) == colours.end())
                    colours.push_back(image.pixel(x, y));
        EXPECT_GE(colours.size(), 4u) << c.rom;
    }
}

// A tool folder of the test's own, a copy of the runner with the bundled images, so
// that the RomList.txt beside it is the test's (the build's own may name any image).
TEST_F(Runner, WithoutRomOpensTheFirstRomListEntryElseTheBundledImage) {
    const QDir tool(Path("tool"));
    ASSERT_TRUE(QDir().mkpath(tool.filePath("Disp/H")));
    const QString runner = tool.filePath("q7trellon-run");
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(Q7_RUNNER_PATH), runner));
    for (const char* rom : {"Dv-128-K1.Q7Rom", "Dv-160-K1.Q7Rom"})
        ASSERT_TRUE(QFile::copy(BundledRom(rom), tool.filePath("Disp/H/") + rom)) << rom;

    const RunResult bundled = RunProgram(runner, {"--send", "45", "--bmp", Path("d.bmp")});
    ASSERT_EQ(bundled.exitCode, 0) << bundled.err;
    EXPECT_EQ(QImage(Path("d.bmp")).size(), QSize(128, 128));

    {
        QFile list(tool.filePath("RomList.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write((tool.filePath("Disp/H/Dv-160-K1.Q7Rom") + "\r\n").toUtf8());
        list.write((tool.filePath("Disp/H/Dv-128-K1.Q7Rom") + "\r\n").toUtf8());
    }
    const RunResult listed = RunProgram(runner, {"--send", "45", "--bmp", Path("l.bmp")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(QImage(Path("l.bmp")).size(), QSize(160, 128));
}

TEST_F(Runner, FailuresHaveTheirExitStatus) {
    WriteBytes(Path("bad.Q7ScrpObj"), {0x45, 0x13, 0x0C});
    WriteBytes(Path("cut.Q7ScrpObj"), {0x45, 0x43, 0x00}); // ends inside a circle
    WriteBytes(Path("keep.wav"), {'k', 'e', 'e', 'p'});
    q7e2e::Emulator silent({"--silent"});
    ASSERT_FALSE(silent.SlavePath().empty()) << silent.Error();
    q7e2e::Emulator noVersion({"--drop-after", "1"}); // answers the autobaud byte only
    ASSERT_FALSE(noVersion.SlavePath().empty()) << noVersion.Error();
    struct Case {
        const char* label;
        QStringList args;
        int exitCode;
        std::string stderrHas;
        std::string stdoutHas = {};
    };
    const std::vector<Case> cases = {
        {"usage", {"--speed"}, 2, "usage: q7trellon-run"},
        {"unknownSpeed", {"--speed", "12345"}, 2, "usage: q7trellon-run"},
        {"missingRom",
         {"--rom", Path("none.Q7Rom"), "--sound-wav", Path("keep.wav")},
         3,
         "message: Please select a valid Q7Rom Image first"},
        {"missingPort", {"--port", Path("no-such-tty")}, 3, "message: Open error on "},
        {"silentModule",
         {"--port", QString::fromStdString(silent.SlavePath())},
         3,
         "message: Autobaud failed"},
        {"notIdentified",
         {"--port", QString::fromStdString(noVersion.SlavePath()), "--send", "45", "--bmp",
          Path("none.bmp")},
         3,
         "",
         "Version failed\n"},
        {"unhandled", {"--script", Path("bad.Q7ScrpObj")}, 4, "message: Un handled command "},
        {"cutShort", {"--script", Path("cut.Q7ScrpObj")}, 4, "the script ends inside it"},
        {"missingScript", {"--script", Path("none.Q7ScrpObj")}, 5, "message: "},
        {"unwritableBmp", {"--send", "45", "--bmp", Path("no-folder/x.bmp")}, 5, "message: "},
        {"unwritableLog", {"--log", Path("no-folder/x.log")}, 5, "cannot write the log file"},
        {"recordIntoAFolder",
         {"--send", "45", "--record", Path("") + "/"},
         5,
         "message: Cannot write "},
    };
    for (const Case& c : cases) {
        const RunResult r = RunRunner(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.label << "\n" << r.err;
        EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << c.label << "\n" << r.err;
        EXPECT_NE(r.out.find(c.stdoutHas), std::string::npos) << c.label << "\n" << r.out;
    }
    // Nothing saved for a link never opened.
    EXPECT_FALSE(QFileInfo::exists(Path("none.bmp")));
    EXPECT_EQ(ReadAll(Path("keep.wav")), QByteArray("keep"));
}

// A CI job must not pass on a module that went away or refuses: a loss during the run
// is exit status 6, and with --strict so is any command the module failed.
TEST_F(Runner, LostOrFailingModuleFailsTheRun) {
    for (const bool strict : {false, true}) {
        // Answers the autobaud byte, "V" and "z", then nothing.
        q7e2e::Emulator mute({"--drop-after", "3"});
        ASSERT_FALSE(mute.SlavePath().empty()) << mute.Error();
        QStringList args = {"--port", QString::fromStdString(mute.SlavePath()), "--send", "45"};
        if (strict)
            args << "--strict";
        const RunResult r = RunRunner(args);
        EXPECT_EQ(r.exitCode, strict ? 6 : 0) << r.out << r.err;
        EXPECT_NE(r.out.find("[45] <No response>"), std::string::npos) << r.out;
    }
    {
        // The runner's log is buffered until it ends: the emulator's trace shows when the
        // commands are flowing.
        const QString trace = dir.filePath("trace.txt");
        q7e2e::Emulator module({"--reply-delay", "40", "--trace", trace.toStdString()});
        ASSERT_FALSE(module.SlavePath().empty()) << module.Error();
        QStringList args = {"--port", QString::fromStdString(module.SlavePath())};
        for (int i = 0; i < 100; ++i)
            args << "--send"
                 << "45";
        args << "--rom" << BundledRom("Dv-128-K1.Q7Rom");
        QProcess p;
        p.start(QString::fromUtf8(Q7_RUNNER_PATH), args);
        ASSERT_TRUE(p.waitForStarted());
        // Gone once the link is up and the commands are flowing.
        while (!ReadAll(trace).contains("\n45\n") && p.state() == QProcess::Running)
            p.waitForFinished(20);
        module.Kill();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput();
        EXPECT_EQ(p.exitCode(), 6) << out.toStdString();
        EXPECT_TRUE(out.contains("Device lost on ")) << out.toStdString();
    }
}

TEST_F(Runner, RecordsWhatItSent) {
    const RunResult r =
        RunRunner({"--send", "45", "--send", "430000081F00", "--record", Path("rec.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QByteArray saved = ReadAll(Path("rec.Q7ScrpObj"));
    EXPECT_EQ(saved, QByteArray::fromHex("45430000081F000C"));
}

TEST_F(Runner, NoteGoesToTheWavFile) {
    const RunResult r = RunRunner({"--send", "4E 00 16 01 F4", "--sound-wav", Path("n.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QByteArray wav = ReadAll(Path("n.wav"));
    ASSERT_GT(wav.size(), 44);
    auto u32 = [&](int at) {
        return static_cast<unsigned>(static_cast<unsigned char>(wav[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(wav[at + 1])) << 8 |
               static_cast<unsigned>(static_cast<unsigned char>(wav[at + 2])) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(wav[at + 3])) << 24;
    };
    const unsigned rate = u32(24);
    const unsigned dataBytes = u32(40);
    const double seconds = dataBytes / 2.0 / rate;
    EXPECT_NEAR(seconds, 0.5, 0.02);
    // Count sign changes of the 16-bit samples: two per period.
    int crossings = 0;
    int previous = 0;
    for (unsigned i = 0; i + 1 < dataBytes; i += 2) {
        const auto sample = static_cast<qint16>(static_cast<unsigned char>(wav[44 + i]) |
                                                static_cast<unsigned char>(wav[45 + i]) << 8);
        const int sign = sample > 0 ? 1 : (sample < 0 ? -1 : 0);
        if (sign != 0 && previous != 0 && sign != previous)
            ++crossings;
        if (sign != 0)
            previous = sign;
    }
    EXPECT_NEAR(crossings / 2.0 / seconds, 440.0, 5.0);
}

} // namespace

namespace {

std::vector<unsigned char> Pattern(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + i / 256) & 0xFF);
    return bytes;
}

QByteArray AsArray(const std::vector<unsigned char>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

QStringList OnEmulator(const q7e2e::Emulator& emulator) {
    return {"--port",  QString::fromStdString(emulator.SlavePath()),
            "--speed", "115200",
            "--rom",   BundledRom("Vireon-240x320.Q7Rom")};
}

} // namespace

// Card files to the module and back in one run, at every block size, byte for byte;
// each --block applies to the transfers after it.
TEST_F(Runner, CardFilesRoundTripAtEveryBlockSize) {
    q7e2e::Emulator emulator({"--model", "vireon-240x320"});
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    const std::size_t sizes[] = {1, 511, 512, 513, 100000};
    QStringList args = OnEmulator(emulator);
    std::vector<std::pair<QString, QByteArray>> expected;
    for (std::size_t size : sizes) {
        const QString in = Path("in") + QString::number(size);
        WriteBytes(in, Pattern(size));
    }
    for (int block : {0, 1, 10, 50}) {
        args << "--block" << QString::number(block);
        for (std::size_t size : sizes) {
            const QString name = QString("F%1_%2").arg(size).arg(block);
            const QString out = Path("out") + name;
            args << "--fat-write" << name + "=" + Path("in") + QString::number(size);
            args << "--fat-read" << name + "=" + out;
            expected.emplace_back(out, AsArray(Pattern(size)));
        }
    }
    args << "--single-ack"
         << "--block"
         << "10"
         << "--fat-write"
         << "S=" + Path("in513") << "--fat-read"
         << "S=" + Path("outS");
    expected.emplace_back(Path("outS"), AsArray(Pattern(513)));
    const RunResult r = RunRunner(args);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    for (const auto& [path, bytes] : expected)
        EXPECT_EQ(ReadAll(path), bytes) << path.toStdString();
    int ends = 0;
    for (const std::string& line : Lines(r.out))
        ends += line.starts_with("End Write FAT, ") || line.starts_with("End Read FAT, ");
    EXPECT_EQ(ends, static_cast<int>(expected.size() * 2));
}

// A transfer that fails ends the run with 6 and leaves the PC file as it was; a PC file
// the transfer cannot use is a file error.
TEST_F(Runner, FailedCardTransfersHaveTheirExitStatus) {
    WriteBytes(Path("empty"), {});
    WriteBytes(Path("some"), Pattern(100));
    WriteBytes(Path("keep"), {'k', 'e', 'e', 'p'});
    struct Case {
        const char* label;
        std::vector<std::string> emulator;
        QStringList args;
        int exitCode;
        std::string says;
    };
    std::vector<Case> cases = {
        {"empty card file",
         {},
         {"--fat-write", "E=" + Path("empty"), "--fat-read", "E=" + Path("keep")},
         6,
         "Read file on MC Fat, empty file <Ack>"},
        {"missing card file",
         {},
         {"--fat-read", "NONE=" + Path("keep")},
         6,
         "Read file on MC Fat, empty file <Nak>"},
        // Answers the autobaud byte, "V" and "z", then nothing.
        {"silent module",
         {"--drop-after", "3"},
         {"--fat-write", "A=" + Path("some")},
         6,
         "Timeout on first ACK"},
        {"silent on read",
         {"--drop-after", "3"},
         {"--fat-read", "A=" + Path("keep")},
         6,
         "Timeout reading file length"},
        {"unreadable PC file", {}, {"--fat-write", "A=" + Path("none")}, 5, "Cannot read"},
        {"PC file in a missing folder",
         {},
         {"--fat-read", "A=" + Path("no-folder/x")},
         5,
         "Cannot write " + Path("no-folder/x").toStdString() + ": the folder"},
        {"PC file over a pipe",
         {},
         {"--fat-read", "A=" + Path("pipe")},
         5,
         "Cannot write " + Path("pipe").toStdString() + ": not a regular file"},
    };
    ASSERT_EQ(::mkfifo(Path("pipe").toLocal8Bit().constData(), 0600), 0);
    // A read-only folder keeps out all but the superuser.
    ASSERT_TRUE(QDir(dir.path()).mkdir("read-only"));
    ::chmod(Path("read-only").toLocal8Bit().constData(), 0555);
    if (::geteuid() != 0)
        cases.push_back(
            {"PC file in a read-only folder",
             {},
             {"--fat-read", "A=" + Path("read-only/x")},
             5,
             "Cannot write " + Path("read-only/x").toStdString() + ": Permission denied"});
    for (const Case& c : cases) {
        std::vector<std::string> options = {"--model", "vireon-240x320"};
        options.insert(options.end(), c.emulator.begin(), c.emulator.end());
        q7e2e::Emulator emulator(options);
        ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
        const RunResult r = RunRunner(OnEmulator(emulator) + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.label << "\n" << r.err << r.out;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.label << "\n"
                                                                   << r.err << r.out;
        EXPECT_EQ(ReadAll(Path("keep")), QByteArray("keep")) << c.label;
    }
    EXPECT_FALSE(QFileInfo::exists(Path("no-folder")));
}
