/*
 * Keeps sectors and named files in one of two stores behind the same interface: maps in memory, or
 * a folder with one sector image and a file per card file. Names match by a scan that ignores
 * case, so an operation on a named file first finds the stored spelling and then acts on that. The
 * folder store owns two descriptors from Open to its destructor: sector calls use the image at
 * explicit offsets, and file calls work relative to the folder.
 */
#include "CardStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace q7emu {

bool SameFileName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // The casts matter because tolower is undefined for negative values, which a plain char
        // above 0x7F can be.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool IsAcceptableFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    const auto bad = [](char c) {
        // Compared as a signed char, the bytes of a UTF-8 letter would be negative, fall below
        // 0x20 and be refused.
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    };
    if (std::ranges::any_of(name, bad))
        return false;
    const auto prefix = FolderCard::kReservedPrefix;
    // The prefix is compared without case because lookup is too: ".Q7CARD-sectors.img" would
    // otherwise reach the sector image as a card file.
    return !(name.size() >= prefix.size() && SameFileName(name.substr(0, prefix.size()), prefix));
}

// --- in memory ---

std::optional<Sector> MemoryCard::ReadSector(std::uint32_t sector) {
    const auto found = m_sectors.find(sector);
    // Uses find, not operator[], so reading an unwritten sector adds no entry to the map.
    return found == m_sectors.end() ? Sector{} : found->second;
}

bool MemoryCard::WriteSector(std::uint32_t sector, const Sector& data) {
    m_sectors[sector] = data;
    return true;
}

// The map is ordered by exact spelling, so a match without case needs a walk over the entries.
std::map<std::string, ByteString>::iterator MemoryCard::Find(std::string_view name) {
    return std::ranges::find_if(m_files,
                                [&](const auto& entry) { return SameFileName(entry.first, name); });
}

std::optional<ByteString> MemoryCard::ReadFile(std::string_view name) {
    const auto found = Find(name);
    if (found == m_files.end())
        return std::nullopt;
    return found->second;
}

bool MemoryCard::WriteFile(std::string_view name, const ByteString& data) {
    const auto found = Find(name);
    // The old entry goes first: emplace does nothing when the key exists, and another spelling
    // would leave two entries. Writing "a.txt" over "A.TXT" leaves just "a.txt".
    if (found != m_files.end())
        m_files.erase(found);
    m_files.emplace(std::string(name), data);
    return true;
}

bool MemoryCard::EraseFile(std::string_view name) {
    const auto found = Find(name);
    if (found == m_files.end())
        return false;
    m_files.erase(found);
    return true;
}

std::vector<std::string> MemoryCard::FileNames() {
    std::vector<std::string> names;
    for (const auto& entry : m_files)
        names.push_back(entry.first);
    return names;
}

// --- in a folder ---

q7::Result<std::unique_ptr<FolderCard>> FolderCard::Open(const std::string& folder) {
    // An existing path passes here even if it is not a folder; O_DIRECTORY below turns that case
    // away. Parent folders are not created.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        return q7::Fail("cannot create the card folder " + folder + ": " + std::strerror(errno));
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return q7::Fail("cannot open the card folder " + folder + ": " + std::strerror(errno));
    }
    // There is no O_TRUNC, so sectors from earlier runs survive.
    const int image = openat(dir, std::string(kImageName).c_str(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (image < 0) {
        // The message is built before close, which may change errno.
        const std::string message =
            "cannot open the sector image in " + folder + ": " + std::strerror(errno);
        close(dir);
        return q7::Fail(message);
    }
    return std::unique_ptr<FolderCard>(new FolderCard(dir, image));
}

FolderCard::~FolderCard() {
    close(m_image);
    close(m_folder);
}

std::optional<Sector> FolderCard::ReadSector(std::uint32_t sector) {
    Sector data{}; // past the end of the sparse image: never written, zeros
    // Widened before multiplying, so the offset is computed in off_t and not in the sector
    // number's 32 bits.
    const off_t at = static_cast<off_t>(sector) * static_cast<off_t>(q7::kSectorBytes);
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n =
            pread(m_image, data.data() + got, data.size() - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return data;
}

bool FolderCard::WriteSector(std::uint32_t sector, const Sector& data) {
    const off_t at = static_cast<off_t>(sector) * static_cast<off_t>(q7::kSectorBytes);
    std::size_t put = 0;
    while (put < data.size()) {
        const ssize_t n =
            pwrite(m_image, data.data() + put, data.size() - put, at + static_cast<off_t>(put));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero progress counts as failure, which keeps the loop from spinning. Bytes already put
        // stay in the image.
        if (n <= 0)
            return false;
        put += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> FolderCard::Lookup(std::string_view name) {
    // closedir also closes the descriptor it was given, so the scan runs on a duplicate and
    // m_folder stays open.
    const int copy = dup(m_folder);
    if (copy < 0)
        return std::nullopt;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return std::nullopt;
    }
    rewinddir(dir); // the duplicate shares the position of earlier listings
    std::optional<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        if (SameFileName(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool FolderCard::IsPlainFile(const std::string& entry) {
    struct stat st {};
    return fstatat(m_folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool FolderCard::Refuses(std::string_view name) {
    const auto entry = Lookup(name);
    struct stat st {};
    if (!entry)
        return false;
    // A free name is not refused, but an entry that cannot be examined is.
    return fstatat(m_folder, entry->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
           !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes;
}

std::optional<ByteString> FolderCard::ReadFile(std::string_view name) {
    const auto entry = Lookup(name);
    if (!entry)
        return std::nullopt;
    const int fd = openat(m_folder, entry->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt; // a symlink gives ELOOP
    struct stat st {};
    std::optional<ByteString> data;
    // The checks look at the opened descriptor, not the name, so they apply to the very file that
    // is read even if the entry is swapped meanwhile.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uintmax_t>(st.st_size) <= kMaxFileBytes) {
        // From here an empty file yields an empty string, distinct from none; a read error below
        // drops the partial data again.
        data.emplace();
        Byte chunk[65536];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                data.reset();
                break;
            }
            if (n == 0)
                break;
            data->insert(data->end(), chunk, chunk + n);
        }
    }
    close(fd);
    return data;
}

bool FolderCard::WriteFile(std::string_view name, const ByteString& data) {
    const auto existing = Lookup(name);
    if (existing && !IsPlainFile(*existing))
        return false; // never replace a symlink, a folder or a device
    // A temporary beside it, renamed into place: a failed write leaves the old file.
    const std::string temp = std::string(kReservedPrefix) + "-" + std::to_string(getpid()) + "-" +
                             std::to_string(++m_tempCounter) + ".tmp";
    // O_EXCL fails on a leftover of the same name instead of writing into it. The reserved prefix
    // keeps temporaries out of listings.
    const int fd =
        openat(m_folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    // Empty data skips the loop and still produces an empty file.
    for (std::size_t put = 0; ok && put < data.size();) {
        const ssize_t n = write(fd, data.data() + put, data.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            put += static_cast<std::size_t>(n);
    }
    // close stands first in the expression so that it runs even after a failed write; with ok in
    // front, the descriptor would leak. A failing close also stops the rename.
    ok = close(fd) == 0 && ok;
    const std::string target(name);
    ok = ok && renameat(m_folder, temp.c_str(), m_folder, target.c_str()) == 0;
    if (!ok) {
        unlinkat(m_folder, temp.c_str(), 0);
        return false;
    }
    // Runs after the rename, so the old file is there until the new one is in place. With equal
    // names the rename has already replaced it, and unlinking would delete the new data.
    if (existing && *existing != target)
        unlinkat(m_folder, existing->c_str(), 0); // the new spelling replaces the old one
    return true;
}

bool FolderCard::EraseFile(std::string_view name) {
    const auto entry = Lookup(name);
    if (!entry || !IsPlainFile(*entry))
        return false;
    return unlinkat(m_folder, entry->c_str(), 0) == 0;
}

std::vector<std::string> FolderCard::FileNames() {
    std::vector<std::string> names;
    const int copy = dup(m_folder);
    if (copy < 0)
        return names;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return names;
    }
    rewinddir(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The name check drops ".", "..", the image and temporaries; the second drops folders and
        // symlinks.
        if (IsAcceptableFileName(name) && IsPlainFile(name))
            names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order, and the interface asks for sorted names.
    std::ranges::sort(names);
    return names;
}

} // namespace q7emu
