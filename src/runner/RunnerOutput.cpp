/*
 * Passes each log line to the output stream and, while a log file is open, gathers it in
 * m_logBuffer as well. The first failed write is kept in m_logStatus; later pieces are then
 * dropped, and FinishLogFile returns that status instead of committing.
 */
#include "runner/RunnerOutput.h"

namespace q7 {
namespace {

// Log lines go to the file in pieces of about this size.
constexpr std::size_t kLogChunk = 64 * 1024;

} // namespace

Status RunnerOutput::OpenLogFile(const std::string& path) {
    Result<FileReplacer> file = FileReplacer::Begin(path);
    if (!file)
        return Fail(file.Message());
    m_logFile.emplace(std::move(file).Value());
    return Success();
}

void RunnerOutput::WriteLogBuffer() {
    if (!m_logFile || m_logBuffer.empty())
        return;
    if (m_logStatus.Ok()) {
        const auto* bytes = reinterpret_cast<const Byte*>(m_logBuffer.data());
        m_logStatus = m_logFile->Write(std::span<const Byte>(bytes, m_logBuffer.size()));
    }
    // Emptied after a failed write too, so the buffer cannot grow for the rest of the run.
    m_logBuffer.clear();
}

Status RunnerOutput::FinishLogFile() {
    if (!m_logFile)
        return Success();
    WriteLogBuffer();
    Status done = m_logStatus.Ok() ? m_logFile->Commit() : m_logStatus;
    // Gone on failure as well, so the flush in the destructor finds no file to write to.
    m_logFile.reset();
    return done;
}

void RunnerOutput::Line(std::string_view line) {
    m_out << line << '\n';
    if (m_logFile) {
        m_logBuffer += line;
        m_logBuffer += '\n';
        if (m_logBuffer.size() >= kLogChunk)
            WriteLogBuffer();
    }
}

void RunnerOutput::Message(std::string_view text) {
    // The log file keeps the reason for a failed run with the lines around it.
    if (m_logFile) {
        m_logBuffer += "message: ";
        m_logBuffer += text;
        m_logBuffer += '\n';
    }
    // Comes after the append above, so the message reaches the file writer now, not with a later
    // chunk.
    Flush();
    m_err << "message: " << text << std::endl;
}

void RunnerOutput::Diagnostic(std::string_view text) {
    Flush();
    m_err << text << std::flush;
}

void RunnerOutput::Flush() {
    m_out.flush();
    WriteLogBuffer();
}

} // namespace q7
