/*
 * Gathers bytes in memory and opens a replacement file only once they reach the buffer limit.
 * Append fills the buffer and Spill empties it into a replacer begun on first use. Commit writes a
 * never-spilled buffer in one go, or else spills the rest and commits the replacer. The first
 * failure is kept in m_failure, and later Append and Commit calls return it.
 */
#include "link/StagedFile.h"

namespace q7 {

// A limit of 0 becomes 1, so each non-empty Append spills at once.
StagedFile::StagedFile(std::string path, std::size_t bufferBytes)
    : m_path(std::move(path)), m_bufferBytes(bufferBytes == 0 ? 1 : bufferBytes) {}

StagedFile::~StagedFile() {
    Abandon();
}

void StagedFile::Abandon() {
    m_stream.reset(); // an uncommitted replacer removes its new file
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

Status StagedFile::Failed(std::string message) {
    m_failure = message;
    Abandon();
    return Fail(std::move(message));
}

Status StagedFile::Append(std::span<const Byte> bytes) {
    if (!m_failure.empty())
        return Fail(m_failure);
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    m_size += bytes.size();
    // Reaching the limit already spills: with a limit of 4, 3 bytes stay and a fourth sends all 4
    // out.
    if (m_buffer.size() < m_bufferBytes)
        return Success();
    return Spill();
}

Status StagedFile::Spill() {
    if (!m_stream) {
        Result<FileReplacer> begun = FileReplacer::Begin(m_path);
        if (!begun)
            return Failed(begun.Message());
        m_stream.emplace(std::move(*begun));
    }
    if (!m_buffer.empty()) {
        if (Status written = m_stream->Write(m_buffer); !written)
            return Failed(written.Message());
    }
    m_buffer.clear();
    return Success();
}

Status StagedFile::Commit() {
    if (!m_failure.empty())
        return Fail(m_failure);
    if (!m_stream) {
        // Everything is still in memory: one whole write.
        Status written = WriteFileWhole(m_path, m_buffer);
        m_buffer.clear();
        if (!written)
            m_failure = written.Message();
        return written;
    }
    if (Status spilled = Spill(); !spilled)
        return spilled;
    Status committed = m_stream->Commit();
    m_stream.reset();
    if (!committed)
        m_failure = committed.Message();
    return committed;
}

} // namespace q7
