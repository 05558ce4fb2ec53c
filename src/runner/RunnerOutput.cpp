#include "runner/RunnerOutput.h"

namespace q7 {

bool RunnerOutput::OpenLogFile(const std::string& path) {
    m_logFile.open(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(m_logFile);
}

void RunnerOutput::Line(std::string_view line) {
    m_out << line << '\n';
    if (m_logFile.is_open())
        m_logFile << line << '\n';
}

void RunnerOutput::Message(std::string_view text) {
    Flush();
    m_err << "message: " << text << std::endl;
}

void RunnerOutput::Diagnostic(std::string_view text) {
    Flush();
    m_err << text << std::flush;
}

void RunnerOutput::Flush() {
    m_out.flush();
    if (m_logFile.is_open())
        m_logFile.flush();
}

} // namespace q7
