#pragma once
// Reads a command's parameters in order for the PC-side actions. Starts at the second
// byte (for "@" commands: the sub-opcode letter). Reading past the end yields zeros
// and marks the cursor overrun, so a short command can never be read out of bounds.

#include "protocol/WireBytes.h"

#include <cstdint>
#include <span>
#include <string>

namespace q7 {

class ParamCursor {
  public:
    explicit ParamCursor(std::span<const Byte> command, std::size_t start = 1)
        : m_command(command), m_pos(start) {}

    // Inline: the image and sound commands read one per pixel or note.
    Byte ReadByte() {
        if (m_pos >= m_command.size()) {
            m_overrun = true;
            return 0;
        }
        return m_command[m_pos++];
    }
    // High byte first.
    int ReadWord() {
        if (Remaining() < 2) {
            const int high = ReadByte();
            return high * 256 + ReadByte();
        }
        const int word = m_command[m_pos] * 256 + m_command[m_pos + 1];
        m_pos += 2;
        return word;
    }
    // The next `count` bytes, all there or none: fewer left yields an empty span and
    // marks the cursor overrun without moving it.
    std::span<const Byte> Take(std::size_t count) {
        if (Remaining() < count) {
            m_overrun = true;
            return {};
        }
        const std::span<const Byte> bytes = m_command.subspan(m_pos, count);
        m_pos += count;
        return bytes;
    }
    // Four bytes, high first.
    std::uint32_t ReadLong();
    // Up to (not including) the next 0x00, which is consumed. A text without its
    // 0x00 runs to the end of the command and marks the cursor overrun.
    std::string ReadText();
    // Coordinates by device class: x is a word for classes 1, 2 and 4, y only for 1.
    int ReadX(int deviceClass);
    int ReadY(int deviceClass);

    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const {
        return m_pos < m_command.size() ? m_command.size() - m_pos : 0;
    }
    // True once a read wanted bytes the command does not have.
    bool Overrun() const { return m_overrun; }
    std::span<const Byte> Command() const { return m_command; }

  private:
    std::span<const Byte> m_command;
    std::size_t m_pos;
    bool m_overrun = false;
};

} // namespace q7
