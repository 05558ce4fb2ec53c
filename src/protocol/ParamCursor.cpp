/*
 * Reads the four-byte, text and class-dependent parameters, all through the cursor's one shared
 * position.
 */
#include "protocol/ParamCursor.h"

#include "protocol/FieldWidths.h"

namespace q7 {

std::uint32_t ParamCursor::ReadLong() {
    std::uint32_t value = 0;
    // Bytes past the end come in as 0, so 12 34 alone gives 0x12340000 and marks the overrun.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | ReadByte();
    return value;
}

std::string ParamCursor::ReadText() {
    std::string text;
    while (m_pos < m_command.size()) {
        const Byte b = m_command[m_pos++];
        if (b == 0x00)
            return text;
        text.push_back(static_cast<char>(b));
    }
    // Reached only when no 0x00 was found; the bytes gathered so far are still returned.
    m_overrun = true;
    return text;
}

int ParamCursor::ReadX(int deviceClass) {
    return CoordinateBytes(Axis::X, deviceClass) == 2 ? ReadWord() : ReadByte();
}

int ParamCursor::ReadY(int deviceClass) {
    return CoordinateBytes(Axis::Y, deviceClass) == 2 ? ReadWord() : ReadByte();
}

} // namespace q7
