#pragma once
// A file that takes its bytes piece by piece and appears under its name only when it is
// committed. Small contents stay in memory and go out through WriteFileWhole; past the
// buffer they are streamed through a FileReplacer. Either way the target is checked and
// replaced by the same rules (a pipe or device is refused, a link stays a link, a file
// keeps its permissions), the old file stays as it was until the commit, and a file that
// is never committed, even by a killed writer, leaves nothing behind.

#include "link/Bytes.h"
#include "link/Result.h"
#include "link/WholeFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace q7 {

class StagedFile {
  public:
    static constexpr std::size_t kDefaultBufferBytes = std::size_t{1} << 20;

    explicit StagedFile(std::string path, std::size_t bufferBytes = kDefaultBufferBytes);
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Drops the new file unless it was committed.
    ~StagedFile();

    // Fails with the file layer's message when the target cannot be replaced or the new
    // file cannot be written; the staged bytes are then dropped.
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
    std::optional<FileReplacer> m_stream; // empty until the contents outgrow the buffer
    std::uint64_t m_size = 0;
    std::string m_failure;
};

} // namespace q7
