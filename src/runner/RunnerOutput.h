#pragma once
// Where the runner's text goes. Log lines go to stdout (and to the --log file) through
// their streams' buffers: flushing every line cost almost half the run time through a
// pipe. Messages go to stderr as "message: <text>"; the log is flushed first, so on a
// terminal that shows both a message stands after the lines logged before it.
//
// The --log file is written through a FileReplacer: an older file of that name stays
// until the run's whole log is on the disk, so a run that fails (the link does not open,
// the disk fills) never leaves a cut log in its place without saying so.

#include "link/Result.h"
#include "link/WholeFile.h"

#include <optional>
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

    // Every later line is also written to this file, which replaces the old one when
    // FinishLogFile succeeds.
    Status OpenLogFile(const std::string& path);
    // Puts the log file in place; the first write error of the run, if any, instead.
    Status FinishLogFile();
    void Line(std::string_view line);
    // "message: <text>", as the window would show it in a message box.
    void Message(std::string_view text);
    // Any other text for stderr, written as it is.
    void Diagnostic(std::string_view text);
    void Flush();

  private:
    void WriteLogBuffer();

    std::ostream& m_out;
    std::ostream& m_err;
    std::optional<FileReplacer> m_logFile;
    std::string m_logBuffer;
    Status m_logStatus = Success();
};

} // namespace q7
