#pragma once
// A file written piece by piece into a temporary file beside its target and renamed
// over it at the end, so a long read streams to the disk instead of into memory and a
// failure never leaves half a file or a damaged old one.

#include "link/Bytes.h"
#include "link/Result.h"

#include <cstdio>
#include <span>
#include <string>

namespace q7 {

class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Abandons the file unless it was committed.
    ~ReplacingFile() { Abandon(); }

    // Creates the temporary file beside path (a new name of its own).
    Status Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    Status Write(std::span<const Byte> bytes);
    // Flushes and renames the temporary file over the target.
    Status Commit();
    // Removes the temporary file; the target stays as it was.
    void Abandon();

  private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_temp;
};

} // namespace q7
