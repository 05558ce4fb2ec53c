#pragma once
// How long a command is, from its opcode and, for variable-length commands, from the
// fields inside it. Scripts carry no framing, so the interpreter, the display-object
// reader and the emulator all cut the byte stream with these rules.

#include "link/Bytes.h"

#include <cstddef>
#include <span>
#include <string>

namespace q7 {

struct CommandLengthResult {
    enum class Kind { Ok, NeedMore, Unhandled } kind;
    // Total bytes of the command when Ok. With NeedMore it is the length once the
    // fields that decide it are present but the command is not complete yet (so a
    // caller can cut a truncated last command), and 0 while it is still undecided.
    std::size_t length = 0;
    // The "Un handled command ..." text when Unhandled. The offending byte is put in
    // as the character of the same code (Latin-1), encoded as UTF-8.
    std::string message;
};

// Length of the command starting at bytes[0]; NeedMore when the bytes present do not yet
// decide it or are fewer than it (a text without its 0x00, a length field beyond the end).
// W, the coordinate width of the rules, is 2 for device class 1 and 1 for every other class.
CommandLengthResult CommandLength(std::span<const Byte> bytes, int deviceClass);

} // namespace q7
