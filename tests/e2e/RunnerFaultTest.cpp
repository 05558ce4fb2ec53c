// The runner against a module that fails in each way the emulator can fail, and a link
// that goes away in the middle of a transaction: it never crashes, hangs or spins, says
// what happened in one line, and leaves no half-written file. And a script of 200 000
// commands: the runner's memory grows with its log only.

#include "Emulator.h"
#include "ProgramRun.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using q7e2e::ReadAll;
using q7e2e::ToolFile;
using q7e2e::WriteBytes;

// User plus system CPU seconds of a running process, from /proc; negative once it is gone.
double CpuSeconds(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return -1;
    // The fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) // utime, stime
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

QProcess* StartRunner(QProcess& p, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    env.insert("LANG", "C");
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(Q7_RUNNER_PATH),
            QStringList(args) << "--rom" << ToolFile("Disp/H/Dv-128-K1.Q7Rom"));
    return p.waitForStarted() ? &p : nullptr;
}

// A process that waits in a blocking read uses next to no CPU; one that polls or spins
// uses a whole core. The bound is generous (measured: about 1 % in a release build).
constexpr double kMaxWaitingCpuShare = 0.05;

struct FaultCase {
    const char* label;
    std::vector<std::string> emulator;
    int exitCode;
    const char* line; // the one line that says what happened, on stdout or stderr
    bool killMidTransaction = false;
    // Forty "Erase Screen" and the exit: each waits for its time-out on a mute module.
    std::vector<unsigned char> script = [] {
        std::vector<unsigned char> s(40, 0x45);
        s.push_back(0x0C);
        return s;
    }();
};

class RunnerFaults : public ::testing::TestWithParam<FaultCase> {
  protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.label;
}

TEST_P(RunnerFaults, EndsWithOneLineAndWholeFilesWithoutSpinning) {
    const FaultCase& c = GetParam();
    q7e2e::Emulator module(c.emulator);
    ASSERT_FALSE(module.SlavePath().empty()) << module.Error();
    WriteBytes(Path("s.Q7ScrpObj"), c.script);
    WriteBytes(Path("run.log"), {'o', 'l', 'd', '\n'});

    QProcess p;
    ASSERT_TRUE(StartRunner(p, {"--port", QString::fromStdString(module.SlavePath()), "--script",
                                Path("s.Q7ScrpObj"), "--log", Path("run.log"), "--bmp",
                                Path("screen.bmp")}));
    // CPU over a stretch of waiting, after the start-up.
    QThread::msleep(1500);
    const double cpu0 = CpuSeconds(p.processId());
    QElapsedTimer waited;
    waited.start();
    QThread::msleep(2000);
    const double cpu1 = CpuSeconds(p.processId());
    const double seconds = static_cast<double>(waited.elapsed()) / 1000.0;
    if (c.killMidTransaction)
        module.Kill();
    ASSERT_TRUE(p.waitForFinished(90000)) << "the runner hangs";
    ASSERT_GE(cpu0, 0) << "ended before it waited";
    ASSERT_GE(cpu1, 0) << "ended before it waited";
    std::cout << c.label << ": runner CPU while waiting " << (cpu1 - cpu0) << " s in " << seconds
              << " s\n";
    EXPECT_LT((cpu1 - cpu0) / seconds, kMaxWaitingCpuShare)
        << (cpu1 - cpu0) << " s of CPU in " << seconds << " s of waiting";

    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << "the runner crashed";
    EXPECT_EQ(p.exitCode(), c.exitCode);
    const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
    EXPECT_EQ(out.count(c.line), 1) << out.toStdString();
    // The log is the whole run's (ending in a full line) and the picture a whole one.
    const QByteArray log = ReadAll(Path("run.log"));
    EXPECT_TRUE(log.endsWith('\n')) << log.toStdString();
    EXPECT_TRUE(log.contains(c.line)) << log.toStdString();
    if (QFileInfo::exists(Path("screen.bmp"))) {
        EXPECT_EQ(QImage(Path("screen.bmp")).size(), QSize(128, 128));
    }
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : left)
        EXPECT_TRUE(name == "s.Q7ScrpObj" || name == "run.log" || name == "screen.bmp")
            << "left behind: " << name.toStdString();
}

const FaultCase kFaultCases[] = {
    {"silent", {"--silent"}, 3, "Autobaud failed"},
    {"nak", {"--nak"}, 3, "Autobaud failed"},
    {"garbage", {"--garbage"}, 3, "Autobaud failed"},
    // Answers the autobaud byte, "V" and "z", then nothing.
    {"dropAfter", {"--drop-after", "3"}, 0, "Exit MC Program"},
    // Every reply comes after the command's time-out.
    {"replyDelay", {"--reply-delay", "300"}, 0, "Exit MC Program"},
    // The pseudo-terminal vanishes while a note waits for its acknowledgement (a time-out
    // of 500 s), in the middle of the script.
    {"closedMidTransaction",
     {"--drop-after", "4"},
     6,
     "Script aborted: the device was lost",
     true,
     {0x45, 0x4E, 0x01, 0xF4, 0x00, 0x14, 0x45, 0x45, 0x0C}},
};

INSTANTIATE_TEST_SUITE_P(Emulator, RunnerFaults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The high-water mark of a running process's resident memory; -1 once it is gone.
long PeakRssKb(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Not timed: the runner's peak memory after 50 000 and after 200 000 commands. Each
// line of the kept log costs some hundred bytes; everything else must stay flat, so four
// times the commands may not take more than twice the memory.
TEST(RunnerLoad, MemoryGrowsWithTheLogOnly) {
    QTemporaryDir dir;
    std::vector<long> peakKb;
    for (int commands : {50000, 200000}) {
        // "Put Pixel" walking over the panel.
        std::vector<unsigned char> script;
        for (int i = 0; i < commands; ++i) {
            const unsigned char colour = static_cast<unsigned char>(i);
            script.insert(script.end(),
                          {'P', static_cast<unsigned char>(i % 128),
                           static_cast<unsigned char>(i / 128 % 128), colour, colour});
        }
        script.push_back(0x0C);
        const QString path = dir.filePath(QString("load%1.Q7ScrpObj").arg(commands));
        WriteBytes(path, script);
        QProcess p;
        ASSERT_TRUE(StartRunner(p, {"--no-display", "--script", path}));
        QByteArray out;
        long peak = -1;
        // The mark only rises, so its last reading is (nearly) the run's peak.
        for (long kb; (kb = PeakRssKb(p.processId())) >= 0 && !p.waitForFinished(5);) {
            peak = kb;
            out += p.readAllStandardOutput();
        }
        p.waitForFinished(120000);
        out += p.readAllStandardOutput();
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(out.count("Put Pixel"), commands);
        ASSERT_GT(peak, 0);
        peakKb.push_back(peak);
    }
    std::cout << "runner peak memory: " << peakKb[0] << " kB after 50000 commands, " << peakKb[1]
              << " kB after 200000\n";
    EXPECT_LT(peakKb[1], 2 * peakKb[0]);
}

} // namespace
