#include "protocol/WireBytes.h"

namespace q7 {

ByteString EncodeByte(long value) {
    return {static_cast<Byte>(value & 0xFF)};
}

ByteString EncodeWord(long value) {
    // C++ division truncates toward zero, as the protocol wants for the high byte.
    return {static_cast<Byte>((value / 256) & 0xFF), static_cast<Byte>(value & 0xFF)};
}

} // namespace q7
