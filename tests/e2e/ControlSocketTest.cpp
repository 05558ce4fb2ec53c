// The emulator driven at run time through --control while the headless runner talks to
// it: a touch and a joystick press answer the runner's waiting commands, a fault goes on
// mid-run, a screenshot shows the screen exactly after a given command; and the socket's
// own rules (clients in turn, over-long and broken lines, quit).

#include "ControlClient.h"
#include "Emulator.h"
#include "Ser2net.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

using q7e2e::ControlClient;
using q7e2e::Emulator;

QJsonObject Json(const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

bool IsOk(const std::string& reply) {
    return Json(reply).value("ok").toBool();
}

class ControlSocket : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    // The runner on the emulator's terminal, started and left running.
    void StartRunner(QProcess& runner, const std::string& port, const QStringList& steps) {
        QStringList args = {"--port", QString::fromStdString(port)};
        args << steps;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        runner.setProcessEnvironment(env);
        runner.start(QString::fromUtf8(Q7_RUNNER_PATH), args);
        ASSERT_TRUE(runner.waitForStarted());
    }
    // How often the trace holds this line, as the emulator has written it so far.
    int TraceCount(const std::string& line) {
        QFile trace(QString::fromStdString(Path("trace.txt")));
        if (!trace.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = "\n" + trace.readAll();
        return static_cast<int>(text.count(QByteArray::fromStdString("\n" + line + "\n")));
    }
    // Waits until the trace holds the line `count` times, or the runner ends.
    bool WaitForTrace(QProcess& runner, const std::string& line, int count = 1) {
        using Steady = std::chrono::steady_clock;
        const auto deadline = Steady::now() + std::chrono::seconds(30);
        while (TraceCount(line) < count && Steady::now() < deadline) {
            if (runner.state() != QProcess::Running)
                return TraceCount(line) >= count;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return TraceCount(line) >= count;
    }
};

TEST_F(ControlSocket, ATouchFromATestAnswersTheRunnersWaitForIt) {
    const std::string socket = Path("control.sock");
    Emulator emulator({"--control", socket, "--trace", Path("trace.txt")});
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    struct stat st {};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u); // only its owner drives the module
    ControlClient control(socket);
    ASSERT_TRUE(control.Connected());

    // "Get Touch" gives a touch half a second: the test touches as soon as the module
    // has the command, and the runner asks a few times in case a loaded machine is late.
    QProcess runner;
    QStringList steps;
    for (int i = 0; i < 5; ++i)
        steps << "--send"
              << "6F00";
    StartRunner(runner, emulator.SlavePath(), steps);
    for (int i = 1; i <= 5 && WaitForTrace(runner, "6F 00", i); ++i)
        EXPECT_TRUE(IsOk(control.Ask(R"({"op":"touch","x":10,"y":20})")));
    ASSERT_TRUE(runner.waitForFinished(60000));
    const std::string out = runner.readAllStandardOutput().toStdString();
    EXPECT_EQ(runner.exitCode(), 0) << out;
    EXPECT_NE(out.find("[6F 00] <00 0A 00 14>"), std::string::npos) << out;

    const QJsonObject counters = Json(control.Ask(R"({"op":"counters"})"));
    EXPECT_TRUE(counters.value("ok").toBool());
    EXPECT_GE(counters.value("commands").toInt(), 7); // the open's commands and the touches
    EXPECT_GT(counters.value("bytes_in").toInt(), 10);
    EXPECT_GT(counters.value("bytes_out").toInt(), 4);
    EXPECT_EQ(counters.value("last_command").toString(), "Get Touch");
}

TEST_F(ControlSocket, AFaultMidRunAndAScreenshotAfterAGivenCommand) {
    const std::string socket = Path("control.sock");
    Emulator emulator({"--control", socket, "--trace", Path("trace.txt")});
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    ControlClient control(socket);
    ASSERT_TRUE(control.Connected());

    // Erase, a red filled circle, then "Get Joystick" waits for a press; after it a
    // yellow background and an erase that the fault will refuse.
    QProcess runner;
    StartRunner(runner, emulator.SlavePath(),
                {"--send", "45", "--send", "43404020F800", "--send", "4A00", "--send", "42FFE0",
                 "--send", "45"});
    ASSERT_TRUE(WaitForTrace(runner, "4A 00"));
    const std::string png = Path("shot.png");
    const QJsonObject shot = Json(control.Ask(R"({"op":"screenshot","png":")" + png + "\"}"));
    ASSERT_TRUE(shot.value("ok").toBool()) << shot.value("error").toString().toStdString();
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(128, 128));
    EXPECT_EQ(image.pixel(64, 64), qRgb(0xF8, 0x00, 0x00)); // the circle, and nothing later
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_TRUE(IsOk(control.Ask(R"({"op":"fault","name":"nak","on":true})")));
    EXPECT_TRUE(IsOk(control.Ask(R"({"op":"joystick","key":"up"})")));
    ASSERT_TRUE(runner.waitForFinished(60000));
    const std::string out = runner.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find("[4A 00] <01>"), std::string::npos) << out;
    EXPECT_NE(out.find("[42 FF E0] <Nak>"), std::string::npos) << out;
}

// A card file written and read back while the socket is asked for the counters all along:
// the transfer goes on around the requests, and its data is no command of its own (the
// last command stays the transfer's, where the status line showed "Unknown Command").
TEST_F(ControlSocket, RequestsAreServedBetweenTheBytesOfATransfer) {
    const std::string socket = Path("control.sock");
    Emulator emulator({"--model", "vireon-240x320", "--control", socket, "--pace"});
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    ControlClient control(socket);
    ASSERT_TRUE(control.Connected());
    QByteArray data(8000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    QFile in(QString::fromStdString(Path("in.bin")));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(data);
    in.close();
    QProcess runner;
    StartRunner(runner, emulator.SlavePath(),
                {"--speed", "115200", "--block", "50", "--fat-write",
                 "F=" + QString::fromStdString(Path("in.bin")), "--fat-read",
                 "F=" + QString::fromStdString(Path("out.bin"))});
    int answered = 0;
    while (runner.state() == QProcess::Running) {
        const QJsonObject counters = Json(control.Ask(R"({"op":"counters"})", 2000));
        ASSERT_TRUE(counters.value("ok").toBool());
        answered += 1;
        runner.waitForFinished(20);
    }
    EXPECT_EQ(runner.exitCode(), 0) << runner.readAllStandardOutput().toStdString();
    EXPECT_GT(answered, 5); // a paced transfer of 16 KB at 115200 takes some 1.5 s
    QFile out(QString::fromStdString(Path("out.bin")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), data);
    const QJsonObject counters = Json(control.Ask(R"({"op":"counters"})"));
    EXPECT_EQ(counters.value("last_command").toString(), "Receive file FAT");
}

TEST_F(ControlSocket, ClientsAreServedInTurnAndBadLinesChangeNothing) {
    const int port = q7e2e::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string socket = Path("control.sock");
    Emulator emulator({"--control", socket, "--control-listen", std::to_string(port)});
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    auto first = std::make_unique<ControlClient>(socket);
    ControlClient second("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(first->Connected());
    ASSERT_TRUE(second.Connected());
    // The second waits while the first is served.
    ASSERT_TRUE(second.SendRaw("{\"op\":\"counters\"}\n"));
    EXPECT_FALSE(IsOk(first->Ask("{\"op\":")));
    EXPECT_FALSE(IsOk(first->Ask(std::string(2u << 20, ' '))));
    const QJsonObject refused = Json(first->Ask(R"({"op":"card","inserted":1})"));
    EXPECT_EQ(refused.value("error").toString(), "\"inserted\" must be true or false");
    EXPECT_TRUE(IsOk(first->Ask(R"({"op":"write_protect","on":true})")));
    EXPECT_TRUE(second.ReadLine(200).empty());
    first.reset();
    EXPECT_TRUE(IsOk(second.ReadLine()));
    // Two requests in one write, two replies in order.
    ASSERT_TRUE(second.SendRaw("{\"op\":\"counters\"}\n{\"op\":\"quit\"}\n"));
    EXPECT_TRUE(IsOk(second.ReadLine()));
    EXPECT_TRUE(IsOk(second.ReadLine()));
    EXPECT_EQ(emulator.WaitForExit(10000), 0);
    struct stat st {};
    EXPECT_NE(::stat(socket.c_str(), &st), 0); // the socket went with it
}

TEST_F(ControlSocket, ALiveSocketOrAnotherFileIsNotTaken) {
    const std::string socket = Path("control.sock");
    Emulator first({"--control", socket});
    ASSERT_FALSE(first.SlavePath().empty()) << first.Error();
    Emulator second({"--control", socket});
    EXPECT_TRUE(second.SlavePath().empty());
    EXPECT_NE(second.Error().find("in use by another emulator"), std::string::npos)
        << second.Error();
    const std::string plain = Path("plain.txt");
    QFile file(QString::fromStdString(plain));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Emulator third({"--control", plain});
    EXPECT_TRUE(third.SlavePath().empty());
    EXPECT_NE(third.Error().find("is not a socket"), std::string::npos) << third.Error();
}

} // namespace
