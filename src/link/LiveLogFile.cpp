#include "link/LiveLogFile.h"

#include "link/LogExport.h"
#include "link/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace q7 {

namespace {

Failure WriteFailure(const std::string& path, int error) {
    return Fail("Cannot write " + path + ": " +
                    (error != 0 ? std::string(std::strerror(error)) : std::string("write failed")),
                error);
}

} // namespace

Result<LiveLogFile> LiveLogFile::Open(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        if (const Status regular = CheckRegularFile(path); !regular)
            return regular.AsFailure();
    }
    // Append mode: every write lands at the end, also after the file was cut back.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        const int error = errno;
        return Fail("Cannot open " + path + " for the log: " + std::strerror(error), error);
    }
    // Unbuffered: each line goes to the system whole in one write, and nothing of a
    // failed line waits in a buffer to come out later.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return LiveLogFile(file, path, ec ? 0 : static_cast<std::uint64_t>(size));
}

LiveLogFile::LiveLogFile(std::FILE* file, std::string path, std::uint64_t size)
    : m_file(file), m_path(std::move(path)), m_size(size) {}

LiveLogFile::LiveLogFile(LiveLogFile&& other) noexcept
    : m_file(std::exchange(other.m_file, nullptr)), m_path(std::move(other.m_path)),
      m_size(other.m_size), m_lastStart(other.m_lastStart) {}

LiveLogFile& LiveLogFile::operator=(LiveLogFile&& other) noexcept {
    if (this != &other) {
        if (m_file)
            std::fclose(m_file);
        m_file = std::exchange(other.m_file, nullptr);
        m_path = std::move(other.m_path);
        m_size = other.m_size;
        m_lastStart = other.m_lastStart;
    }
    return *this;
}

LiveLogFile::~LiveLogFile() {
    if (m_file)
        std::fclose(m_file);
}

Status LiveLogFile::CutBackTo(std::uint64_t size) {
    std::error_code ec;
    std::filesystem::resize_file(m_path, size, ec);
    if (ec)
        return WriteFailure(m_path, ec.value());
    m_size = size;
    return Success();
}

Status LiveLogFile::Append(std::string_view line) {
    if (!m_file)
        return WriteFailure(m_path, EBADF);
    std::string text(line);
    text += kPlatformLineEnd;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size() ||
        std::fflush(m_file) != 0) {
        const int error = errno;
        std::clearerr(m_file);
        // Whatever part of the line got out is taken back: the record ends on a whole line.
        (void)CutBackTo(m_size);
        return WriteFailure(m_path, error);
    }
    m_lastStart = m_size;
    m_size += text.size();
    return Success();
}

Status LiveLogFile::ReplaceLast(std::string_view line) {
    if (m_lastStart) {
        if (Status cut = CutBackTo(*m_lastStart); !cut)
            return cut;
    }
    return Append(line);
}

} // namespace q7
