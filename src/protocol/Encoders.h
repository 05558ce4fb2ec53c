#pragma once
// The encoders that depend on the device class: they stand on the width rule.

#include "protocol/FieldWidths.h"
#include "protocol/WireBytes.h"

namespace q7 {

// Coordinates: a word for device classes 1, 2 and 4, else a byte.
ByteString EncodeX(long value, int deviceClass);
// A word only for device class 1.
ByteString EncodeY(long value, int deviceClass);

} // namespace q7
