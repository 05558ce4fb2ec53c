#pragma once
// Reading and writing files as one piece. Every file the tool writes (pictures, scripts,
// ROM images, lists, captured sound) goes through WriteFileWhole, so a full disk, a
// missing folder or a crash never leaves half a file or a damaged old one.

#include "link/Bytes.h"
#include "link/Result.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace q7 {

// Replaces a file by writing a new one beside it and renaming it into place once it is
// complete and on the disk: a full disk, an error or a crash never leaves half a file or
// a damaged old one. The new file is unnamed while it is written where the system allows
// (a killed writer leaves nothing), else hidden under a name of its own (ours that are
// over an hour old are cleared away). A symbolic link stays a link: the file it points
// to is replaced. A replaced file keeps its permissions. A pipe, device or socket in the
// way is refused, never replaced.
class FileReplacer {
  public:
    static Result<FileReplacer> Begin(const std::string& path);
    FileReplacer(FileReplacer&&) noexcept;
    FileReplacer& operator=(FileReplacer&&) noexcept;
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;
    // Abandons the new file unless Commit succeeded: the old one stays.
    ~FileReplacer();

    // After a failure every later Write and the Commit fail with the same message.
    Status Write(std::span<const Byte> bytes);
    Status Commit();

  private:
    FileReplacer();
    void Abandon();
    struct State;
    std::unique_ptr<State> m_state;
};

// The whole of bytes through a FileReplacer.
Status WriteFileWhole(const std::string& path, std::span<const Byte> bytes);
// The same for text (lists, fonts): its bytes as they are.
Status WriteFileWhole(const std::string& path, std::string_view text);

// Whether files can be created in folder: tried with a probe file, since permission
// bits alone do not tell (read-only mounts, access lists, a user with every right).
bool FolderWritable(const std::string& folder);

// Whether path names a regular file (a link to one counts): a folder, a device such as
// /dev/zero or a pipe is refused with a message naming it, before anything is read.
Status CheckRegularFile(const std::string& path);

// Reads a whole file. What is not a regular file, a missing file, a read error or a file
// longer than maxBytes fails with the reason; the size is checked before reading.
Result<ByteString> ReadFileWhole(const std::string& path,
                                 std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

} // namespace q7
