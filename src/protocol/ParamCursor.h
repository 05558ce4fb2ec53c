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

    Byte ReadByte();
    // High byte first.
    int ReadWord();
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
