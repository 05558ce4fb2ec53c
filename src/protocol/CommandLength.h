#pragma once
// How long a command is, from its opcode and, for variable-length commands, from the
// fields inside it. Scripts carry no framing, so the interpreter, the display-object
// reader and the emulator all cut the byte stream with these rules.

#include "protocol/WireBytes.h"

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

enum class LengthRules {
    // The script interpreter's rules: one coordinate width W for x and y, 2 on device
    // class 1 and 1 on every other class.
    Script,
    // The lengths of the fields the command descriptions lay out (protocol/
    // CommandDescription.h), which are what the builders write: x quantities are words on
    // classes 1, 2 and 4, y quantities (and the circle radius) on class 1 only, and the
    // size byte of "A" and "D" is present on classes 1 and 2. They differ from Script
    // where the script table disagrees with what the panels send: "e" (11 bytes only with
    // two-byte coordinates), "Z" (3 bytes), "u" (two corners) and the "$" commands (by
    // their second byte). Scripts hold what was sent, so the interpreter measures with
    // these.
    AsSent,
    // How the module itself cuts the line: AsSent, plus what those rules leave out for
    // the line: the variable and CSV commands (0x13 to 0x15), "@M", the card image and
    // video commands in the layout of the module's image format, and "@t" up to its
    // size field (its data follows in blocks of their own).
    Module,
};

// Length of the command starting at bytes[0]; NeedMore when the bytes present do not yet
// decide it or are fewer than it (a text without its 0x00, a length field beyond the end).
// newImageFormat only counts with LengthRules::Module: the module expects the short "@I"
// and "@V" layouts (its status bit 3 clear).
CommandLengthResult CommandLength(std::span<const Byte> bytes, int deviceClass,
                                  LengthRules rules = LengthRules::Script,
                                  bool newImageFormat = true);

} // namespace q7
