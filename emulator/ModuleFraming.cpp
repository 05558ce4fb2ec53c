#include "ModuleFraming.h"

#include "link/Coordinates.h"

#include <cstdint>
#include <optional>

namespace q7emu {
namespace {

using Kind = q7::CommandLengthResult::Kind;
using Result = q7::CommandLengthResult;

Result Fixed(std::size_t length, std::size_t available) {
    if (length > available)
        return {Kind::NeedMore, length, {}};
    return {Kind::Ok, length, {}};
}

// Up to and including the first 0x00 at or after from.
Result Text(std::span<const Byte> bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] == 0x00)
            return {Kind::Ok, i + 1, {}};
    }
    return {Kind::NeedMore, 0, {}};
}

} // namespace

q7::CommandLengthResult ModuleCommandLength(std::span<const Byte> bytes, int deviceClass,
                                            bool newImageFormat) {
    if (bytes.empty())
        return {Kind::NeedMore, 0, {}};
    const auto x = static_cast<std::size_t>(q7::CoordinateBytes(q7::Axis::X, deviceClass));
    const auto y = static_cast<std::size_t>(q7::CoordinateBytes(q7::Axis::Y, deviceClass));
    const std::size_t n = bytes.size();
    switch (bytes[0]) {
    case 0x13: // CSV read and write: mode, delimiter, count, the codes, a file name
    case 0x14:
        if (n < 4)
            return {Kind::NeedMore, 0, {}};
        return Text(bytes, 4 + std::size_t{bytes[3]});
    case 0x15: // string variable: operation, destination, a text or a source byte, 0x00
        // The text is never empty (an empty one sends the source form instead), so a
        // 0x00 right after the destination is source variable 0 and its terminator.
        if (n >= 4 && bytes[3] == 0x00)
            return Fixed(5, n);
        return Text(bytes, 3);
    case '@':
        if (n < 2)
            return {Kind::NeedMore, 0, {}};
        switch (bytes[1]) {
        case 'I': // x, y[, width, height, colour mode], sector
            return Fixed(newImageFormat ? 2 + x + y + 3 : 2 + 2 * (x + y) + 1 + 3, n);
        case 'V': // x, y[, width, height, colour mode], delay[, frames], sector
            return Fixed(newImageFormat ? 2 + x + y + 1 + 3 : 2 + 2 * (x + y) + 1 + 1 + 2 + 3, n);
        case 'M': // always the long layout
            return Fixed(2 + 2 * (x + y) + 1 + 1 + 2 + 3, n);
        case 't': { // handshake byte, name, four size bytes; the data follows in blocks
            const auto name = Text(bytes, 3);
            if (name.kind != Kind::Ok)
                return name;
            return Fixed(name.length + 4, n);
        }
        default:
            break;
        }
        break;
    default:
        break;
    }
    return q7::CommandLength(bytes, deviceClass, q7::LengthRules::AsSent);
}

} // namespace q7emu
