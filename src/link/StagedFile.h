#pragma once
// A file that takes its bytes piece by piece and appears under its name only when it is
// committed. Small contents stay in memory and go out through WriteFileWhole; past the
// buffer they are streamed to a temporary file beside the target, which the commit
// renames into place. Until then the old file stays as it was, and a file that is never
// committed leaves nothing behind.

#include "link/Bytes.h"
#include "link/Result.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace q7 {

class StagedFile {
  public:
    static constexpr std::size_t kDefaultBufferBytes = std::size_t{1} << 20;

    explicit StagedFile(std::string path, std::size_t bufferBytes = kDefaultBufferBytes);
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~StagedFile();

    // Fails with the file layer's message when the temporary file cannot be created or
    // written; the staged bytes are then dropped.
    Status Append(std::span<const Byte> bytes);
    // Writes what is left, flushes it to the disk and renames it over the target.
    Status Commit();
    // Drops everything; the target is untouched.
    void Abandon();

    std::uint64_t Size() const { return m_size; }
    const std::string& Path() const { return m_path; }

  private:
    Status Spill();
    Status Failed(std::string message);

    std::string m_path;
    std::size_t m_bufferBytes;
    ByteString m_buffer;
    std::string m_tempPath; // empty until the contents outgrow the buffer
    std::FILE* m_temp = nullptr;
    std::uint64_t m_size = 0;
    bool m_failed = false;
};

} // namespace q7
