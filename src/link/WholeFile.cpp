#include "link/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <unistd.h>
#define Q7_HAVE_POSIX_FILES 1
#endif

namespace q7 {
namespace fs = std::filesystem;

namespace {

std::string SystemText(int error) {
    return std::strerror(error);
}

// A hidden name beside the target, so the rename stays within one file system.
fs::path TempName(const fs::path& folder, const fs::path& target) {
    static std::mt19937 gen{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(gen()));
    return folder / ("." + target.filename().string() + suffix);
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::string SizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

#ifdef Q7_HAVE_POSIX_FILES

// Writes into a temporary file created with O_EXCL; the mode 0666 lets the umask decide
// the permissions, as for any new file. Returns the error text, or nothing.
std::optional<std::string> WriteTemp(const std::string& path, const fs::path& folder,
                                     const fs::path& temp, std::span<const Byte> bytes,
                                     bool& nameTaken) {
    nameTaken = false;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        nameTaken = errno == EEXIST;
        return "Cannot create a file in " + folder.string() + ": " + SystemText(errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero-byte write on a non-empty buffer means no space.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            RemoveQuietly(temp);
            return "Cannot write " + path + ": " + SystemText(error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        RemoveQuietly(temp);
        return "Cannot write " + path + ": " + SystemText(error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        RemoveQuietly(temp);
        return "Cannot write " + path + ": " + SystemText(error);
    }
    return std::nullopt;
}

// Makes the rename itself survive a power cut; a folder that cannot be synced (some
// network file systems) does not fail the write.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

#else

std::optional<std::string> WriteTemp(const std::string& path, const fs::path& folder,
                                     const fs::path& temp, std::span<const Byte> bytes,
                                     bool& nameTaken) {
    std::error_code ec;
    nameTaken = fs::exists(temp, ec);
    if (nameTaken)
        return "Cannot create a file in " + folder.string();
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out)
        return "Cannot create a file in " + folder.string() + ": " + SystemText(errno);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        const int error = errno;
        RemoveQuietly(temp);
        return "Cannot write " + path + ": " + SystemText(error);
    }
    return std::nullopt;
}

void SyncFolder(const fs::path&) {}

#endif

} // namespace

Status WriteFileWhole(const std::string& path, std::span<const Byte> bytes) {
    const fs::path target(path);
    if (target.filename().empty())
        return Fail("Cannot write " + path + ": no file name given");
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Fail("Cannot write " + path + ": the folder " + folder.string() + " does not exist");

    // A name already taken (another writer, a leftover) is retried under a new one.
    std::optional<std::string> error;
    fs::path temp;
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = TempName(folder, target);
        bool nameTaken = false;
        error = WriteTemp(path, folder, temp, bytes, nameTaken);
        if (!nameTaken)
            break;
    }
    if (error)
        return Fail(std::move(*error));

    fs::rename(temp, target, ec);
    if (ec) {
        RemoveQuietly(temp);
        return Fail("Cannot write " + path + ": " + ec.message());
    }
    SyncFolder(folder);
    return Success();
}

Status WriteFileWhole(const std::string& path, std::string_view text) {
    const auto* begin = reinterpret_cast<const Byte*>(text.data());
    return WriteFileWhole(path, std::span<const Byte>(begin, text.size()));
}

bool FolderWritable(const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path probe = TempName(folder, ".q7-write-probe");
#ifdef Q7_HAVE_POSIX_FILES
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        ::close(fd);
#else
        if (fs::exists(probe, ec))
            continue;
        if (!std::ofstream(probe, std::ios::binary))
            return false;
#endif
        RemoveQuietly(probe);
        return true;
    }
    return false;
}

Result<ByteString> ReadFileWhole(const std::string& path, std::size_t maxBytes) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return Fail("Cannot read " + path + ": " + SystemText(EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail("Cannot open " + path + ": " + SystemText(errno));
    ByteString bytes;
    char block[65536];
    while (in) {
        in.read(block, sizeof block);
        bytes.insert(bytes.end(), block, block + in.gcount());
        if (bytes.size() > maxBytes)
            return Fail("Cannot read " + path + ": larger than " + SizeText(maxBytes));
    }
    if (in.bad())
        return Fail("Cannot read " + path + ": " + SystemText(errno));
    return bytes;
}

} // namespace q7
