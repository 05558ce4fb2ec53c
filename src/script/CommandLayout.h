#pragma once
// The fields of every command the script interpreter can measure, in the order and widths
// they lie in the bytes after the opcode, as the command descriptions give them
// (protocol/CommandDescription.h). The listing reads them with it and the assembler writes
// them with it, so a listed script assembles back to the same bytes by construction; the
// lengths agree with CommandLength (LengthRules::AsSent), which a test checks.

#include "protocol/CommandDescription.h"
#include "protocol/WireBytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace q7 {

// How a key is written: the opcode character ("C", "@R", "$S", "$") or, for the control
// opcodes, 0x followed by two hex digits ("0x07").
std::string Mnemonic(const OpcodeKey& key);
// The key a written mnemonic names; nothing for a text that names no opcode. A key that
// has no layout is still returned (HasLayout tells).
std::optional<OpcodeKey> ParseMnemonic(std::string_view text);
bool HasLayout(const OpcodeKey& key, int deviceClass);

// Walks the fields after the opcode bytes. Returns an empty text when done, else what is
// wrong with a value the visitor returned (a glyph group without a layout). A visitor
// that stops ends the walk early; the caller knows why.
std::string VisitLayout(const OpcodeKey& key, int deviceClass, FieldVisitor& visitor);

} // namespace q7
