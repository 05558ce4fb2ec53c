#pragma once
// A script object as reviewable text: one line per command with its address, its fields
// by name, the opcode table's name and the raw bytes. Commands are cut with the length
// rules the interpreter runs the script with, so the listing shows what a run would send.
// From the first command that cannot be measured (no rule, or the script ends inside
// it) the rest is shown as raw bytes. AssembleScript turns the text back into the bytes.
//
// The text form, line by line (a ';' starts a comment outside quotes):
//   .class N                    the device class the coordinates are sized for (0 to 4)
//   [address] [label:] [command] [; comment]
//   command:  MNEMONIC field...  ("C x=64 y=64 r=20 color=#F800"; the names are optional,
//                                 the fields are in their order and all present)
//             bytes HH HH ...    (raw bytes, two hex digits each)
// A leading number is the address the listing shows; the assembler ignores it. Values:
// decimal or 0x hex numbers, #RRRR colours, 'c' characters, "text" with \" \\ \xHH
// escapes, one run of hex digits for data, and labels for goto targets.

#include "link/Bytes.h"

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace q7 {

struct ListingLine {
    // The address of the command or raw bytes on this line; -1 for header, label and
    // comment lines.
    long address = -1;
    std::string text;
    // True for the lines of the raw tail and of commands that could not be measured.
    bool raw = false;
};

struct ScriptListing {
    std::vector<ListingLine> lines;
    // Empty when every byte was cut into commands; else why the rest is raw.
    std::string problem;
    // Commands (and raw lines) left out past maxLines.
    std::size_t omitted = 0;
};

// At most maxLines lines (a view of a long script); the rest is only counted in omitted.
ScriptListing ListScript(std::span<const Byte> script, int deviceClass,
                         std::size_t maxLines = std::numeric_limits<std::size_t>::max());
// The lines joined, each ending in '\n'.
std::string ListingText(const ScriptListing& listing);

} // namespace q7
