#pragma once
// Little-endian fields of a record. Every read is bounds-checked: a field that is not
// all inside the view reads as 0, so a reader that forgot a check still reads nothing
// outside its data. Readers check Has() first to tell a short record from a zero.

#include "link/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace q7 {

class LeView {
  public:
    LeView() = default;
    explicit LeView(std::span<const Byte> bytes) : m_bytes(bytes) {}

    std::size_t Size() const { return m_bytes.size(); }
    bool Has(std::size_t offset, std::size_t count) const {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }
    // The bytes [offset, offset + count), or an empty view when they are not all here.
    LeView Sub(std::size_t offset, std::size_t count) const {
        return Has(offset, count) ? LeView(m_bytes.subspan(offset, count)) : LeView();
    }
    LeView From(std::size_t offset) const {
        return offset <= m_bytes.size() ? LeView(m_bytes.subspan(offset)) : LeView();
    }
    std::span<const Byte> Bytes() const { return m_bytes; }

    std::uint8_t U8(std::size_t offset) const { return Has(offset, 1) ? m_bytes[offset] : 0; }
    std::uint16_t U16(std::size_t offset) const {
        return Has(offset, 2)
                   ? static_cast<std::uint16_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8))
                   : 0;
    }
    std::int16_t I16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    std::uint32_t U32(std::size_t offset) const {
        if (!Has(offset, 4))
            return 0;
        return static_cast<std::uint32_t>(m_bytes[offset]) |
               static_cast<std::uint32_t>(m_bytes[offset + 1]) << 8 |
               static_cast<std::uint32_t>(m_bytes[offset + 2]) << 16 |
               static_cast<std::uint32_t>(m_bytes[offset + 3]) << 24;
    }
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }

  private:
    std::span<const Byte> m_bytes;
};

} // namespace q7
