#pragma once
// Reads at 64-bit offsets from a file or from memory. A read past the end is short, not
// an error; callers decide what a short read means.

#include "link/Bytes.h"
#include "link/Result.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>

namespace q7 {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies up to out.size() bytes from offset; returns how many were copied.
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<Byte> out) = 0;
};

class MemoryByteSource : public ByteSource {
  public:
    explicit MemoryByteSource(std::span<const Byte> bytes) : m_bytes(bytes) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::span<Byte> out) override;

  private:
    std::span<const Byte> m_bytes;
};

class FileByteSource : public ByteSource {
  public:
    // Opens path for reading; the message names the file and the reason.
    static Result<std::unique_ptr<FileByteSource>> Open(const std::string& path);
    std::uint64_t Size() const override { return m_size; }
    std::size_t ReadAt(std::uint64_t offset, std::span<Byte> out) override;

  private:
    std::ifstream m_file;
    std::uint64_t m_size = 0;
};

} // namespace q7
