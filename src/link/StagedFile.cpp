/*
 * Collects a file's bytes and puts them under the target name only on Commit. Small contents stay
 * in memory and are written in one go; once the buffer reaches its limit, they move to a temporary
 * file beside the target, which Commit renames. A failure or destruction before that removes the
 * temporary file, and after a failure later calls are refused.
 */
#include "link/StagedFile.h"

#include "link/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <unistd.h>
#define Q7_STAGED_POSIX 1
#endif

namespace q7 {
namespace fs = std::filesystem;

namespace {

// A hidden name beside the target, so that the rename stays within one file system.
fs::path TempName(const fs::path& folder, const fs::path& target) {
    static std::mt19937 gen{std::random_device{}()};
    // Ten characters and the terminator fit: "a.bin" becomes something like ".a.bin.0012ab34~".
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(gen()));
    return folder / ("." + target.filename().string() + suffix);
}

} // namespace

StagedFile::StagedFile(std::string path, std::size_t bufferBytes)
    : m_path(std::move(path)), m_bufferBytes(bufferBytes == 0 ? 1 : bufferBytes) {}

StagedFile::~StagedFile() {
    Abandon();
}

// Closes before removing, as some systems refuse to delete an open file. May be called repeatedly,
// and after a successful commit it finds no file to remove.
void StagedFile::Abandon() {
    if (m_temp) {
        std::fclose(m_temp);
        m_temp = nullptr;
    }
    if (!m_tempPath.empty()) {
        std::error_code ignored;
        fs::remove(m_tempPath, ignored);
        m_tempPath.clear();
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

// Callers build the message first, so errno is read before the clean-up here can change it.
Status StagedFile::Failed(std::string message) {
    m_failed = true;
    Abandon();
    return Fail(std::move(message));
}

Status StagedFile::Append(std::span<const Byte> bytes) {
    if (m_failed)
        return Fail("Cannot write " + m_path + ": an earlier write failed");
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    m_size += bytes.size();
    // With a limit of 4096, 3000 bytes stay in memory; 2000 more make 5000, and all of them are
    // spilled.
    if (m_buffer.size() < m_bufferBytes)
        return Success();
    return Spill();
}

Status StagedFile::Spill() {
    if (!m_temp) {
        const fs::path target(m_path);
        if (target.filename().empty())
            return Failed("Cannot write " + m_path + ": no file name given");
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::error_code ec;
        if (!fs::is_directory(folder, ec))
            return Failed("Cannot write " + m_path + ": the folder " + folder.string() +
                          " does not exist");
        // "x": created exclusively, never an existing file (or a link planted there).
        for (int attempt = 0; attempt < 8 && !m_temp; ++attempt) {
            // A new random name for each try; only a name already taken is worth another.
            const fs::path temp = TempName(folder, target);
            m_temp = std::fopen(temp.string().c_str(), "wbx");
            if (m_temp)
                m_tempPath = temp.string();
            else if (errno != EEXIST)
                break;
        }
        if (!m_temp)
            return Failed("Cannot create a file in " + folder.string() + ": " +
                          std::strerror(errno));
    }
    if (!m_buffer.empty() &&
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_temp) != m_buffer.size())
        return Failed("Cannot write " + m_path + ": " + std::strerror(errno));
    m_buffer.clear();
    return Success();
}

Status StagedFile::Commit() {
    if (m_failed)
        return Fail("Cannot write " + m_path + ": an earlier write failed");
    if (!m_temp) {
        // Everything is still in memory: one whole write.
        Status written = WriteFileWhole(m_path, m_buffer);
        m_buffer.clear();
        if (!written)
            m_failed = true;
        return written;
    }
    if (Status spilled = Spill(); !spilled)
        return spilled;
    // Empties the stream's own buffer into the system, without which fsync would miss those bytes.
    // Syncing before the rename keeps a crash from leaving the target name on incomplete data.
    if (std::fflush(m_temp) != 0)
        return Failed("Cannot write " + m_path + ": " + std::strerror(errno));
#ifdef Q7_STAGED_POSIX
    if (::fsync(::fileno(m_temp)) != 0)
        return Failed("Cannot write " + m_path + ": " + std::strerror(errno));
#endif
    const int closed = std::fclose(m_temp);
    // Cleared even if closing failed: the stream is gone either way, and Abandon must not close it
    // again.
    m_temp = nullptr;
    if (closed != 0)
        return Failed("Cannot write " + m_path + ": " + std::strerror(errno));
    std::error_code ec;
    fs::rename(m_tempPath, m_path, ec);
    if (ec)
        return Failed("Cannot write " + m_path + ": " + ec.message());
    m_tempPath.clear(); // it is the target now
    return Success();
}

} // namespace q7
