#include "link/WholeFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/stat.h>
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

void SyncFolder(const fs::path&) {}

#endif

// A temporary of ours that a killed writer left behind: the hidden name of TempName.
bool OurStaleTemp(const fs::path& entry, const fs::path& target) {
    const std::string name = entry.filename().string();
    const std::string prefix = "." + target.filename().string() + ".";
    return name.size() == prefix.size() + 9 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.back() == '~';
}

// Removes our own temporaries for this target that are older than an hour: a writer
// killed between creating and renaming one never comes back for it.
void RemoveStaleTemps(const fs::path& folder, const fs::path& target) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!OurStaleTemp(it->path(), target))
            continue;
        std::error_code timeError;
        const auto written = fs::last_write_time(it->path(), timeError);
        if (!timeError && now - written > std::chrono::hours(1))
            RemoveQuietly(it->path());
    }
}

// The file a path names: a symbolic link is followed to the file it points to, so that
// the link stays a link.
fs::path ResolvedTarget(const fs::path& target) {
    std::error_code ec;
    if (!fs::is_symlink(target, ec))
        return target;
    const fs::path resolved = fs::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

} // namespace

struct FileReplacer::State {
    std::string path; // as the caller named it, for messages
    fs::path target;  // the file that is replaced (a link's target)
    fs::path folder;
    fs::path temp; // the named temporary; empty while it has no name
    int fd = -1;
    bool hasMode = false;
    unsigned mode = 0;
    std::string failure;
};

FileReplacer::FileReplacer() = default;
FileReplacer::FileReplacer(FileReplacer&&) noexcept = default;
FileReplacer& FileReplacer::operator=(FileReplacer&&) noexcept = default;

FileReplacer::~FileReplacer() {
    Abandon();
}

void FileReplacer::Abandon() {
    if (!m_state)
        return;
#ifdef Q7_HAVE_POSIX_FILES
    if (m_state->fd >= 0)
        ::close(m_state->fd);
#endif
    m_state->fd = -1;
    if (!m_state->temp.empty())
        RemoveQuietly(m_state->temp);
    m_state.reset();
}

Result<FileReplacer> FileReplacer::Begin(const std::string& path) {
    const fs::path named(path);
    if (named.filename().empty())
        return Fail("Cannot write " + path + ": no file name given");
    auto state = std::make_unique<State>();
    state->path = path;
    state->target = ResolvedTarget(named);
    state->folder = state->target.has_parent_path() ? state->target.parent_path() : fs::path(".");
    std::error_code ec;
    if (fs::is_directory(state->target, ec))
        return Fail("Cannot write " + path + ": it is a folder");
    // A pipe, device or socket is never replaced by a file (with the right to write /dev
    // that would put a regular file in place of /dev/null).
    if (const fs::file_status st = fs::status(state->target, ec);
        !ec && fs::exists(st) && !fs::is_regular_file(st))
        return Fail("Cannot write " + path + ": not a regular file");
    if (!fs::is_directory(state->folder, ec))
        return Fail("Cannot write " + path + ": the folder " + state->folder.string() +
                    " does not exist");
#ifdef Q7_HAVE_POSIX_FILES
    struct stat existing {};
    if (::stat(state->target.c_str(), &existing) == 0) {
        state->hasMode = true;
        state->mode = existing.st_mode & 07777;
    }
    RemoveStaleTemps(state->folder, state->target);
#ifdef O_TMPFILE
    // An unnamed file: a writer killed before the end leaves nothing behind.
    state->fd = ::open(state->folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
    if (state->fd < 0) {
        int error = 0;
        for (int attempt = 0; attempt < 8 && state->fd < 0; ++attempt) {
            state->temp = TempName(state->folder, state->target);
            state->fd = ::open(state->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            error = errno;
            if (state->fd < 0 && error != EEXIST)
                break;
        }
        if (state->fd < 0) {
            state->temp.clear();
            return Fail("Cannot write " + path + ": " + SystemText(error));
        }
    }
#else
    state->temp = TempName(state->folder, state->target);
#endif
    FileReplacer replacer;
    replacer.m_state = std::move(state);
    return replacer;
}

Status FileReplacer::Write(std::span<const Byte> bytes) {
    if (!m_state)
        return Fail("Cannot write: the file was already finished");
    if (!m_state->failure.empty())
        return Fail(m_state->failure);
#ifdef Q7_HAVE_POSIX_FILES
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_state->fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero-byte write on a non-empty buffer means no space.
            m_state->failure =
                "Cannot write " + m_state->path + ": " + SystemText(n < 0 ? errno : ENOSPC);
            return Fail(m_state->failure);
        }
        done += static_cast<std::size_t>(n);
    }
#else
    std::ofstream out(m_state->temp, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        m_state->failure = "Cannot write " + m_state->path + ": " + SystemText(errno);
        return Fail(m_state->failure);
    }
#endif
    return Success();
}

Status FileReplacer::Commit() {
    if (!m_state)
        return Fail("Cannot write: the file was already finished");
    if (!m_state->failure.empty()) {
        const std::string failure = m_state->failure;
        Abandon();
        return Fail(failure);
    }
    State& st = *m_state;
    const auto fail = [&](int error) {
        const std::string message = "Cannot write " + st.path + ": " + SystemText(error);
        Abandon();
        return Fail(message);
    };
#ifdef Q7_HAVE_POSIX_FILES
    // A replaced file keeps its permissions; a new one gets the umask's.
    if (st.hasMode && ::fchmod(st.fd, st.mode) != 0)
        return fail(errno);
    if (::fsync(st.fd) != 0)
        return fail(errno);
    if (st.temp.empty()) {
        // Give the unnamed file a hidden name beside the target, then rename it over the
        // target: the rename is what makes the replacement atomic.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", st.fd);
        int error = 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            st.temp = TempName(st.folder, st.target);
            if (::linkat(AT_FDCWD, self, AT_FDCWD, st.temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                error = 0;
                break;
            }
            error = errno;
            st.temp.clear();
            if (error != EEXIST)
                break;
        }
        if (error != 0)
            return fail(error);
    }
    if (::close(st.fd) != 0) {
        st.fd = -1;
        return fail(errno);
    }
    st.fd = -1;
#endif
    std::error_code ec;
    fs::rename(st.temp, st.target, ec);
    if (ec) {
        const std::string message = "Cannot write " + st.path + ": " + ec.message();
        Abandon();
        return Fail(message);
    }
    st.temp.clear();
    SyncFolder(st.folder);
    m_state.reset();
    return Success();
}

Status WriteFileWhole(const std::string& path, std::span<const Byte> bytes) {
    Result<FileReplacer> replacer = FileReplacer::Begin(path);
    if (!replacer)
        return Fail(replacer.Message());
    if (Status written = replacer->Write(bytes); !written)
        return written;
    return replacer->Commit();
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

Status CheckRegularFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st))
        return Fail("Cannot open " + path + ": " + SystemText(ENOENT));
    if (fs::is_directory(st))
        return Fail("Cannot read " + path + ": " + SystemText(EISDIR));
    if (!fs::is_regular_file(st))
        return Fail("Cannot read " + path + ": not a regular file");
    return Success();
}

Result<ByteString> ReadFileWhole(const std::string& path, std::size_t maxBytes) {
    if (const Status regular = CheckRegularFile(path); !regular)
        return Fail(regular.Message());
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > maxBytes)
        return Fail("Cannot read " + path + ": larger than " + SizeText(maxBytes));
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
