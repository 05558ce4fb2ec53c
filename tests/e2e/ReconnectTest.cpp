// Links that come back: the runner with --reconnect against ser2net killed and started
// again in the middle of a step, and against the emulator unplugged and plugged in again
// under a fixed link name; and a port that never comes back.

#include "Emulator.h"
#include "ProgramRun.h"
#include "Ser2net.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using q7e2e::Emulator;
using q7e2e::Ser2net;

using q7e2e::ToolFile;

// "Wait Joystick" for a second: the step the drop cuts short. The emulator holds the
// reply while someone can work its panel, here its control socket.
const QString kWaitingStep = "6A 00 03 E8";

std::vector<std::string> WaitingModule(const QTemporaryDir& dir, const char* name) {
    const QString base = dir.filePath(QString::fromUtf8(name));
    return {"--model",   "dv-128-k1",
            "--control", (base + ".control").toStdString(),
            "--trace",   (base + ".trace").toStdString()};
}

// Waits until the emulator's trace of the module `name` shows the waiting command: the
// runner is then in the step the drop is to cut short. (The runner's own output is
// buffered, so its log says nothing until later.)
bool WaitingCommandArrived(const QTemporaryDir& dir, const char* name) {
    QElapsedTimer timer;
    timer.start();
    const std::string path = dir.filePath(QString::fromUtf8(name) + ".trace").toStdString();
    while (timer.elapsed() < 15000) {
        std::ifstream in(path);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        if (text.find(kWaitingStep.toStdString()) != std::string::npos)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// The runner on `port`: an acknowledged command, a command the link drops under,
// another acknowledged command.
struct ReconnectingRun {
    QProcess process;
    std::string out;

    bool Start(const std::string& port, int seconds, const QStringList& more = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C");
        process.setProcessEnvironment(env);
        process.start(QString::fromUtf8(Q7_RUNNER_PATH),
                      QStringList{"--port", QString::fromStdString(port), "--reconnect",
                                  QString::number(seconds), "--send", "45", "--send", kWaitingStep,
                                  "--send", "45", "--rom", ToolFile("Disp/H/Dv-128-K1.Q7Rom")}
                          << more);
        return process.waitForStarted();
    }
    int Finish() {
        if (!process.waitForFinished(30000))
            return -1;
        out += process.readAllStandardOutput().toStdString();
        return process.exitCode();
    }
    // The wait, the line that says the step was cut short, and the step after it.
    void ExpectCameBack(const std::string& port) const {
        const std::size_t dropped = out.find("Link dropped on " + port + ": waiting up to");
        const std::size_t back = out.find("Link back on " + port + " after ");
        const std::size_t cut = out.find("): FAILED: the link dropped; it came back after ");
        ASSERT_NE(dropped, std::string::npos) << out;
        ASSERT_NE(back, std::string::npos) << out;
        ASSERT_NE(cut, std::string::npos) << out;
        EXPECT_LT(dropped, back);
        EXPECT_LT(back, cut);
        EXPECT_EQ(out.rfind("Step 2 (", cut), out.rfind("Step ", cut)) << out;
        // The third step ran on the link that came back.
        EXPECT_NE(out.find("[45] <Ack>", cut), std::string::npos) << out;
        EXPECT_NE(out.find("Step 3 (", cut), std::string::npos) << out;
    }
};

enum class Bridge { Rfc2217, Tcp };

class Ser2netRestart : public ::testing::TestWithParam<Bridge> {};

TEST_P(Ser2netRestart, TheRunnerWaitsForTheBridgeAndGoesOn) {
    if (q7e2e::Ser2netPath().empty())
        GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net); a bridge that "
                        "comes back is not tested end to end";
    QTemporaryDir dir;
    Emulator module(WaitingModule(dir, "control"));
    ASSERT_FALSE(module.SlavePath().empty()) << module.Error();
    auto bridge = std::make_unique<Ser2net>(module.SlavePath());
    ASSERT_TRUE(bridge->Ok()) << bridge->Error();
    const int rfc2217Port = bridge->Rfc2217Port();
    const int tcpPort = bridge->TcpPort();
    const std::string name =
        GetParam() == Bridge::Rfc2217 ? bridge->Rfc2217Name() : bridge->TcpName();

    ReconnectingRun run;
    ASSERT_TRUE(run.Start(name, 10));
    ASSERT_TRUE(WaitingCommandArrived(dir, "control"));
    bridge->Kill();
    bridge.reset();
    bridge = std::make_unique<Ser2net>(module.SlavePath(), 9600, rfc2217Port, tcpPort);
    ASSERT_TRUE(bridge->Ok()) << bridge->Error();

    EXPECT_EQ(run.Finish(), 8) << run.out;
    run.ExpectCameBack(name);
}

INSTANTIATE_TEST_SUITE_P(Bridges, Ser2netRestart, ::testing::Values(Bridge::Rfc2217, Bridge::Tcp),
                         [](const auto& info) {
                             return info.param == Bridge::Rfc2217 ? "Rfc2217" : "Tcp";
                         });

// Points `link` at `target`, replacing what it pointed at in one step, as udev does.
void PointLink(const std::string& link, const std::string& target) {
    const std::string fresh = link + ".new";
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(target, fresh);
    std::filesystem::rename(fresh, link);
}

TEST(EmulatorReplug, TheRunnerOpensTheModuleBehindTheLinkAgain) {
    QTemporaryDir dir;
    const std::string link = dir.filePath("module").toStdString();
    auto first = std::make_unique<Emulator>(WaitingModule(dir, "first"));
    ASSERT_FALSE(first->SlavePath().empty()) << first->Error();
    PointLink(link, first->SlavePath());

    const QString junit = dir.filePath("report.xml");
    ReconnectingRun run;
    ASSERT_TRUE(run.Start(link, 10, {"--junit", junit}));
    ASSERT_TRUE(WaitingCommandArrived(dir, "first"));
    first->Kill(); // unplugged under the waiting command
    first.reset();
    Emulator second(WaitingModule(dir, "second"));
    ASSERT_FALSE(second.SlavePath().empty()) << second.Error();
    PointLink(link, second.SlavePath());

    EXPECT_EQ(run.Finish(), 8) << run.out;
    run.ExpectCameBack(link);
    // The report: three cases, the one the drop cut short failed and says so.
    std::ifstream in(junit.toStdString());
    const std::string report(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(report.find("tests=\"3\""), std::string::npos) << report;
    EXPECT_NE(report.find("failures=\"1\""), std::string::npos) << report;
    EXPECT_NE(report.find("the link dropped; it came back after "), std::string::npos) << report;
}

// --session: the request the drop cut short is answered with its reason once the link
// is back, and the session goes on.
TEST(EmulatorReplug, ASessionAnswersTheCutRequestAndGoesOn) {
    QTemporaryDir dir;
    const std::string link = dir.filePath("module").toStdString();
    auto first = std::make_unique<Emulator>(WaitingModule(dir, "first"));
    ASSERT_FALSE(first->SlavePath().empty()) << first->Error();
    PointLink(link, first->SlavePath());

    QProcess runner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    runner.setProcessEnvironment(env);
    runner.start(QString::fromUtf8(Q7_RUNNER_PATH),
                 {"--port", QString::fromStdString(link), "--reconnect", "10", "--session", "--rom",
                  ToolFile("Disp/H/Dv-128-K1.Q7Rom")});
    ASSERT_TRUE(runner.waitForStarted());
    const auto reply = [&runner] {
        QElapsedTimer timer;
        timer.start();
        while (!runner.canReadLine() && timer.elapsed() < 20000 &&
               runner.state() == QProcess::Running)
            runner.waitForReadyRead(50);
        return runner.readLine().toStdString();
    };
    runner.write("{\"op\": \"send\", \"hex\": \"6A 00 03 E8\"}\n");
    runner.waitForBytesWritten(5000);
    ASSERT_TRUE(WaitingCommandArrived(dir, "first"));
    first->Kill();
    first.reset();
    Emulator second(WaitingModule(dir, "second"));
    ASSERT_FALSE(second.SlavePath().empty()) << second.Error();
    PointLink(link, second.SlavePath());

    const std::string cut = reply();
    EXPECT_NE(cut.find("\"ok\":false"), std::string::npos) << cut;
    EXPECT_NE(cut.find("\"reconnected\":true"), std::string::npos) << cut;
    EXPECT_NE(cut.find("the link dropped; it came back after "), std::string::npos) << cut;
    runner.write("{\"op\": \"send\", \"hex\": \"45\"}\n");
    runner.waitForBytesWritten(5000);
    const std::string next = reply();
    EXPECT_NE(next.find("\"ok\":true"), std::string::npos) << next;
    EXPECT_NE(next.find("\"reply\":\"06\""), std::string::npos) << next;
    runner.closeWriteChannel();
    ASSERT_TRUE(runner.waitForFinished(20000));
    EXPECT_EQ(runner.exitCode(), 8) << runner.readAllStandardError().toStdString();
}

TEST(EmulatorReplug, APortThatNeverComesBackEndsAfterTheWait) {
    QTemporaryDir dir;
    const std::string link = dir.filePath("module").toStdString();
    auto module = std::make_unique<Emulator>(WaitingModule(dir, "control"));
    ASSERT_FALSE(module->SlavePath().empty()) << module->Error();
    PointLink(link, module->SlavePath());

    ReconnectingRun run;
    ASSERT_TRUE(run.Start(link, 2));
    ASSERT_TRUE(WaitingCommandArrived(dir, "control"));
    QElapsedTimer waited;
    waited.start();
    // The name goes with the module, as a by-id name does: the terminal's own number may
    // soon belong to another emulator.
    std::filesystem::remove(link);
    module->Kill();
    module.reset();

    EXPECT_EQ(run.Finish(), 6) << run.out;
    EXPECT_LT(waited.elapsed(), 10000) << "the wait is not bounded";
    EXPECT_NE(run.out.find("Link not back on " + link + " after "), std::string::npos) << run.out;
    // Nothing after the wait was sent.
    EXPECT_EQ(run.out.find("[45] <Ack>", run.out.find("Link not back")), std::string::npos)
        << run.out;
}

} // namespace
