#pragma once
// The ROM images the build bundles in the tool folder, for the targets that draw text
// and for the ROM loader's seeds. A missing image gives empty bytes and an unloaded ROM,
// so the targets still run (without text) outside a build tree.

#include "link/Bytes.h"
#include "sim/RomImage.h"

#include <string>
#include <vector>

namespace q7fuzz {

// The bundled models by file name ("Dv-128-K1.Q7Rom"), in a fixed order.
const std::vector<std::string>& BundledRomNames();
q7::ByteString BundledRomBytes(const std::string& name);
// Parsed once per process.
const q7::RomImage& BundledRom(const std::string& name);

// Reads the input front to back; past its end every read gives 0.
class InputReader {
  public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    q7::Byte Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::span<const q7::Byte> Rest() const { return {m_data + m_at, m_size - m_at}; }

  private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace q7fuzz
