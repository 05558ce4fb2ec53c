/*
 * Encodes a coordinate in one or two bytes, asking CoordinateBytes so the width agrees with the
 * length rules.
 */
#include "protocol/Encoders.h"

namespace q7 {

ByteString EncodeX(long value, int deviceClass) {
    return CoordinateBytes(Axis::X, deviceClass) == 2 ? EncodeWord(value) : EncodeByte(value);
}

ByteString EncodeY(long value, int deviceClass) {
    return CoordinateBytes(Axis::Y, deviceClass) == 2 ? EncodeWord(value) : EncodeByte(value);
}

} // namespace q7
