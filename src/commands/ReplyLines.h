#pragma once
// The lines that some handlers log themselves about a reply, and the bus byte label.

#include "link/Bytes.h"

#include <span>
#include <string>

namespace q7 {

// "Get Touch": nothing gives "<No response>"; four bytes give two words high byte
// first, "12 x 200"; any other length "Unexpected response <15>".
std::string TouchReplyLine(std::span<const Byte> reply);

// "Read Pixel": two bytes give "F8,1F". No reply gives "<No response>" and any other
// length "Unexpected response <..>", as for the touch reply.
std::string ReadPixelReplyLine(std::span<const Byte> reply);

// "$C": three bytes give "01,2C,40"; any other length "Length= 2 Incorrect".
std::string PointerCoordinatesLine(std::span<const Byte> reply);

// The label under the bus check boxes: "0x" and two lower-case hex digits.
std::string BusByteLabel(int busByte);

} // namespace q7
