/*
 * Launches the emulator program and ties the process to an object. Both constructors go through
 * Start, which leaves either a slave path or an error text and reports its failures through that
 * text. The destructor goes through Stop, which asks the process to end and turns to Kill when it
 * doesn't within five seconds.
 */
#include "Emulator.h"

#include <QFileInfo>

#include <chrono>
#include <cstdlib>

namespace q7e2e {

std::string EmulatorPath() {
    if (const char* env = std::getenv("Q7_EMULATOR"); env != nullptr && *env != '\0')
        return env;
    return Q7_EMULATOR_PATH;
}

Emulator::Emulator(std::vector<std::string> options) {
    Start(std::move(options));
}

Emulator::Emulator(std::vector<std::string> options, const QProcessEnvironment& environment) {
    // Set before Start, because QProcess hands the environment over at launch.
    m_process.setProcessEnvironment(environment);
    Start(std::move(options));
}

// -1 stands both for a process still running after `ms` and for one that crashed or was killed.
// One that has already ended skips the wait, since waitForFinished returns false for it.
int Emulator::WaitForExit(int ms) {
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(ms))
        return -1;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

std::string Emulator::ErrorOutput() {
    return m_process.readAllStandardError().toStdString();
}

void Emulator::Start(std::vector<std::string> options) {
    const std::string program = EmulatorPath();
    if (!QFileInfo(QString::fromStdString(program)).isExecutable()) {
        m_error = "emulator not found at " + program;
        return;
    }
    QStringList args;
    for (const std::string& o : options)
        args << QString::fromStdString(o);
    // Keeps stderr out of the stream whose first line is taken as the path.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QString::fromStdString(program), args);
    if (!m_process.waitForStarted(5000)) {
        m_error = "emulator did not start: " + m_process.errorString().toStdString();
        return;
    }
    // The first line is the slave side of its pseudo-terminal.
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::seconds(10);
    // Waits in slices of 100 ms, so an early exit ends the loop long before the ten seconds are
    // up. Half a line doesn't count as a path.
    while (!m_process.canReadLine() && Steady::now() < deadline &&
           m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    if (!m_process.canReadLine()) {
        m_error =
            "emulator printed no path; stderr: " + m_process.readAllStandardError().toStdString();
        Kill();
        return;
    }
    m_slavePath = QString::fromLocal8Bit(m_process.readLine()).trimmed().toStdString();
}

Emulator::~Emulator() {
    Stop();
}

void Emulator::Stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        Kill();
}

void Emulator::Kill() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace q7e2e
