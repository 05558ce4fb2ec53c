#pragma once
// q7trellon-emu as a child process: started with options, its pseudo-terminal path
// taken from the first line it prints, stopped (or killed) at the end.

#include <QProcess>

#include <string>
#include <vector>

namespace q7e2e {

// The emulator built with the tests; Q7_EMULATOR in the environment overrides it.
std::string EmulatorPath();

class Emulator {
  public:
    explicit Emulator(std::vector<std::string> options = {});
    // With this environment instead of the test's own.
    Emulator(std::vector<std::string> options, const QProcessEnvironment& environment);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Empty when the emulator could not be started; Error() says why.
    const std::string& SlavePath() const { return m_slavePath; }
    const std::string& Error() const { return m_error; }
    bool Running() const { return m_process.state() == QProcess::Running; }
    qint64 Pid() const { return m_process.processId(); }

    // SIGTERM, then waits for a clean exit (trace written and closed).
    void Stop();
    // SIGKILL: the pseudo-terminal vanishes under the tool's open port.
    void Kill();

    // Waits up to `ms` for the emulator to end; its exit code and what it said on stderr.
    int WaitForExit(int ms);
    std::string ErrorOutput();

  private:
    void Start(std::vector<std::string> options);
    QProcess m_process;
    std::string m_slavePath;
    std::string m_error;
};

} // namespace q7e2e
