#pragma once
// How the values of the script text form are written, shared by the listing and the
// assembler so that each reads what the other writes.

#include "link/Bytes.h"
#include "link/Color.h"

#include <span>
#include <string>

namespace q7 {

// "L" and the address: the label the listing gives a goto target.
std::string LabelName(long address);
// 'c' for a printable character other than a quote, a backslash or a blank, else the
// number.
std::string CharLiteral(Byte value);
// #RRRR, four upper-case hex digits.
std::string ColorLiteral(Rgb565 value);
// The bytes of a text in double quotes: printable ASCII as it is, \" and \\ escaped,
// every other byte as \xHH.
std::string TextLiteral(std::span<const Byte> bytes);
// One run of upper-case hex digits; "-" for no bytes.
std::string BlobLiteral(std::span<const Byte> bytes);

} // namespace q7
