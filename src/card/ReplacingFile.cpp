/*
 * Collects output in a temporary file and puts it in the target's place only when all of it has
 * reached the file. Open creates the temporary file, Write appends to it, and Commit or Abandon
 * ends the sequence. A non-null m_file marks a temporary file still in progress; m_path outlives
 * it so that later error messages can still name the target.
 */
#include "card/ReplacingFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace q7 {
namespace fs = std::filesystem;

namespace {

std::string TempNameBeside(const fs::path& target) {
    static std::mt19937 gen{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(gen()));
    // The temporary file shares the target's folder, so the rename in Commit stays within one
    // folder and need not copy between file systems.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    return (folder / ("." + target.filename().string() + suffix)).string();
}

} // namespace

Status ReplacingFile::Open(const std::string& path) {
    // Opening again discards an earlier file that was not committed.
    Abandon();
    if (fs::is_directory(path))
        return Fail("Cannot write " + path + ": it is a folder");
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string temp = TempNameBeside(path);
        // "x": created exclusively, never an existing file of that name.
        m_file = std::fopen(temp.c_str(), "wbx");
        if (m_file) {
            m_path = path;
            m_temp = temp;
            return Success();
        }
        // Only a name already taken is worth another random suffix; any other error would come
        // back with every name, so it is reported at once.
        if (errno != EEXIST)
            return Fail("Cannot write " + path + ": " + std::strerror(errno));
    }
    return Fail("Cannot write " + path + ": no free temporary name beside it");
}

Status ReplacingFile::Write(std::span<const Byte> bytes) {
    if (!m_file)
        return Fail("Cannot write " + m_path + ": the file is not open");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        // errno is saved before Abandon, whose own file calls may overwrite it. If fwrite failed
        // without setting it, the message falls back to a full disk.
        const int error = errno;
        Abandon();
        return Fail("Cannot write " + m_path + ": " + std::strerror(error ? error : ENOSPC));
    }
    return Success();
}

Status ReplacingFile::Commit() {
    if (!m_file)
        return Fail("Cannot write " + m_path + ": the file is not open");
    const bool flushed = std::fflush(m_file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(m_file) == 0;
    const int closeError = errno;
    // fclose ends the handle even when it fails, so the pointer is cleared on both outcomes;
    // otherwise the destructor would close it a second time. With m_file null Abandon does
    // nothing, which is why the failure paths below remove the temporary file themselves.
    m_file = nullptr;
    if (!flushed || !closed) {
        std::error_code ignored;
        fs::remove(m_temp, ignored);
        return Fail("Cannot write " + m_path + ": " +
                    std::strerror(!flushed ? flushError : closeError));
    }
    std::error_code error;
    fs::rename(m_temp, m_path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(m_temp, ignored);
        return Fail("Cannot write " + m_path + ": " + error.message());
    }
    return Success();
}

void ReplacingFile::Abandon() {
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    std::error_code ignored;
    fs::remove(m_temp, ignored);
}

} // namespace q7
