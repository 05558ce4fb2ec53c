#include "Ser2net.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace q7e2e {

namespace {

// Whether something listens on the loopback port, from the kernel's socket table. Not
// by connecting: ser2net would open the line for that connection and could still be
// closing it when the test's own connection comes.
bool Listening(int port) {
    std::ifstream table("/proc/net/tcp");
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", static_cast<unsigned>(port));
    for (std::string line; std::getline(table, line);) {
        // "  N: local remote state ...", the state 0A being LISTEN.
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}

} // namespace

std::string Ser2netPath() {
    if (const char* env = std::getenv("Q7_SER2NET"); env != nullptr && *env != '\0')
        return env;
    QString found = QStandardPaths::findExecutable("ser2net");
    if (found.isEmpty())
        found = QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/local/sbin"});
    return found.toStdString();
}

Ser2net::Ser2net(const std::string& devicePath, int baud, int rfc2217Port, int tcpPort) {
    const std::string program = Ser2netPath();
    if (program.empty()) {
        m_error = "ser2net is not installed";
        return;
    }
    m_rfc2217Port = rfc2217Port != 0 ? rfc2217Port : FreeLoopbackPort();
    m_tcpPort = tcpPort != 0 ? tcpPort : FreeLoopbackPort();
    if (m_rfc2217Port == 0 || m_tcpPort == 0 || m_rfc2217Port == m_tcpPort) {
        m_error = "no free loopback ports";
        return;
    }
    m_configPath = QDir::tempPath().toStdString() + "/q7-ser2net-" + std::to_string(::getpid()) +
                   "-" + std::to_string(m_rfc2217Port) + ".yaml";
    {
        std::ofstream config(m_configPath);
        const std::string device =
            "serialdev," + devicePath + "," + std::to_string(baud) + "n81,local";
        // A module answers a command with a byte or a few: passed on at once, not held
        // back for more (by default ser2net waits two characters' time, 1 ms at least).
        const std::string options = "  options:\n    chardelay: false\n";
        config << "connection: &rfc2217\n"
               << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << m_rfc2217Port << "\n"
               << "  connector: " << device << "\n"
               << options << "connection: &raw\n"
               << "  accepter: tcp,127.0.0.1," << m_tcpPort << "\n"
               << "  connector: " << device << "\n"
               << options;
        if (!config) {
            m_error = "cannot write " + m_configPath;
            return;
        }
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -n: stay in the foreground; -u: no lock files (the terminal is ours alone).
    m_process.start(QString::fromStdString(program),
                    {"-n", "-u", "-c", QString::fromStdString(m_configPath), "-P",
                     QString::fromStdString(m_configPath + ".pid")});
    if (!m_process.waitForStarted(5000)) {
        m_error = "ser2net did not start: " + m_process.errorString().toStdString();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(Listening(m_rfc2217Port) && Listening(m_tcpPort))) {
        if (m_process.state() != QProcess::Running || std::chrono::steady_clock::now() > deadline) {
            m_error = "ser2net is not listening: " + m_process.readAll().toStdString();
            Kill();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Ser2net::~Ser2net() {
    Stop();
    if (!m_configPath.empty()) {
        std::remove(m_configPath.c_str());
        std::remove((m_configPath + ".pid").c_str());
    }
}

std::string Ser2net::Rfc2217Name() const {
    return "rfc2217://127.0.0.1:" + std::to_string(m_rfc2217Port);
}

std::string Ser2net::TcpName() const {
    return "tcp://127.0.0.1:" + std::to_string(m_tcpPort);
}

void Ser2net::Stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        Kill();
}

void Ser2net::Kill() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace q7e2e
