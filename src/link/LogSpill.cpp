/*
 * Keeps byte records back to back in one temporary file and reads them by offset. Append returns
 * the offset Read later takes; m_end, the end of the last complete record, bounds both.
 */
#include "link/LogSpill.h"

namespace q7 {

TemporaryFileSpill::TemporaryFileSpill() : m_file(std::tmpfile()) {}

TemporaryFileSpill::~TemporaryFileSpill() {
    if (m_file)
        std::fclose(m_file);
}

std::optional<std::uint64_t> TemporaryFileSpill::Append(std::span<const char> bytes) {
    // Read moves the shared file position, so each append seeks to m_end first.
    if (!m_file || std::fseek(m_file, static_cast<long>(m_end), SEEK_SET) != 0)
        return std::nullopt;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size() ||
        std::fflush(m_file) != 0) {
        // A full disk: the record is not there, and the next one goes where it began.
        std::clearerr(m_file);
        return std::nullopt;
    }
    const std::uint64_t at = m_end;
    m_end += bytes.size();
    return at;
}

bool TemporaryFileSpill::Read(std::uint64_t at, std::span<char> into) {
    if (!m_file || at + into.size() > m_end ||
        std::fseek(m_file, static_cast<long>(at), SEEK_SET) != 0)
        return false;
    const bool ok = std::fread(into.data(), 1, into.size(), m_file) == into.size();
    std::clearerr(m_file);
    return ok;
}

void TemporaryFileSpill::Reset() {
    if (m_file)
        std::fclose(m_file);
    // When this gives null, Append and Read report failure until a later Reset gets a file.
    m_file = std::tmpfile();
    m_end = 0;
}

} // namespace q7
