#pragma once
// Where the runner's text goes. Log lines go to stdout (and to the --log file) through
// their streams' buffers: flushing every line cost almost half the run time through a
// pipe. Messages go to stderr as "message: <text>"; the log is flushed first, so on a
// terminal that shows both a message stands after the lines logged before it.

#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

namespace q7 {

class RunnerOutput {
  public:
    RunnerOutput(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}
    ~RunnerOutput() { Flush(); }
    RunnerOutput(const RunnerOutput&) = delete;
    RunnerOutput& operator=(const RunnerOutput&) = delete;

    // Every later line is also written to this file. False when it cannot be written.
    bool OpenLogFile(const std::string& path);
    void Line(std::string_view line);
    // "message: <text>", as the window would show it in a message box.
    void Message(std::string_view text);
    // Any other text for stderr, written as it is.
    void Diagnostic(std::string_view text);
    void Flush();

  private:
    std::ostream& m_out;
    std::ostream& m_err;
    std::ofstream m_logFile;
};

} // namespace q7
