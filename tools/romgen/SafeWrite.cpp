/*
 * Publishes a byte buffer under a path in steps whose order matters: check the folder, fill a
 * temporary neighbour, set its permissions, flush it to disk, and only then rename it. Each
 * failure after the temporary file exists deletes that file and returns a message that starts with
 * the target path.
 */
#include "SafeWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace q7 {

std::string WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    if (target.filename().empty())
        return path + ": names a folder, not a file";
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return path + ": the folder " + folder.string() + " does not exist";

    // rename can replace the target in one step only within one filesystem, hence the same folder.
    // mkstemp overwrites the six X characters in place.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return path + ": cannot create a temporary file: " + std::strerror(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Copied at once, since close and unlink may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return path + ": write failed: " + why;
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; give it the permissions a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return path + ": write failed: " + why;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return path + ": cannot replace the file: " + why;
    }
    return {};
}

} // namespace q7
