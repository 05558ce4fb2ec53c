#pragma once
// How the module itself cuts the line into commands: the core's length rules as the
// module applies them (LengthRules::Module).

#include "link/Bytes.h"
#include "protocol/CommandLength.h"

#include <span>

namespace q7emu {

using q7::Byte;

// newImageFormat: the module expects the short "@I" and "@V" layouts (status bit 3 clear).
inline q7::CommandLengthResult ModuleCommandLength(std::span<const Byte> bytes, int deviceClass,
                                                   bool newImageFormat) {
    return q7::CommandLength(bytes, deviceClass, q7::LengthRules::Module, newImageFormat);
}

} // namespace q7emu
