/*
 * Collects JSON lines in memory and hands them to a FileReplacer in chunks; Open comes first,
 * Finish commits, and the first failed write is kept for Finish to return instead.
 */
#include "runner/JsonLinesFile.h"

namespace q7 {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

} // namespace

Status JsonLinesFile::Open(const std::string& path) {
    Result<FileReplacer> file = FileReplacer::Begin(path);
    if (!file)
        return Fail(file.Message());
    m_file.emplace(std::move(file).Value());
    return Success();
}

void JsonLinesFile::Write(const JsonValue& value) {
    if (!m_file)
        return;
    m_buffer += WriteJson(value);
    m_buffer += '\n';
    if (m_buffer.size() >= kChunk)
        WriteBuffer();
}

void JsonLinesFile::WriteBuffer() {
    if (m_status.Ok() && !m_buffer.empty()) {
        const auto* bytes = reinterpret_cast<const Byte*>(m_buffer.data());
        m_status = m_file->Write(std::span<const Byte>(bytes, m_buffer.size()));
    }
    // Cleared even after a failure, when the text is dropped, so a long run can't pile up memory.
    m_buffer.clear();
}

Status JsonLinesFile::Finish() {
    if (!m_file)
        return Success();
    WriteBuffer();
    Status done = m_status.Ok() ? m_file->Commit() : m_status;
    m_file.reset();
    return done;
}

} // namespace q7
