#pragma once
// How the module itself cuts the line into commands. The script length rules with x and
// y widths as the tool writes them, plus what those rules leave out or get wrong for the
// line: the variable and CSV commands, the "$" family by its sub-opcode, the 3-byte sleep,
// the region test with its coordinates, and the two layouts of the card image and video
// commands, which follow the module's image format.

#include "link/Bytes.h"
#include "script/CommandLength.h"

#include <span>

namespace q7emu {

using q7::Byte;

// newImageFormat: the module expects the short "@I" and "@V" layouts (status bit 3 clear).
q7::CommandLengthResult ModuleCommandLength(std::span<const Byte> bytes, int deviceClass,
                                            bool newImageFormat);

} // namespace q7emu
