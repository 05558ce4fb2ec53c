#pragma once
// The fields of every command the script interpreter can measure, in the order and widths
// they lie in the bytes after the opcode. The listing reads them with it and the assembler
// writes them with it, so a listed script assembles back to the same bytes by construction;
// the lengths agree with CommandLength (LengthRules::AsSent), which a test checks.

#include "link/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace q7 {

enum class FieldKind {
    Byte,   // 0 to 255
    Char,   // one byte, written as 'c' when printable
    Word,   // two bytes, high first
    X,      // an x quantity: a word on classes 1, 2 and 4, else a byte
    Y,      // a y quantity: a word on class 1, else a byte
    Color,  // an Rgb565 word, written #RRRR
    Long,   // four bytes, high first (two words Add H, Add L)
    Sector, // three bytes: a byte and a word
    Target, // four bytes: a 0-based script address, written as a label where one exists
    Text,   // the bytes up to and including a 0x00, written quoted
    Blob,   // a fixed number of bytes, written as one run of hex digits
};

// Width in bytes of a fixed-width field on a device class; 0 for Text and Blob.
std::size_t FieldBytes(FieldKind kind, int deviceClass);

// The direction of a walk over a command's fields: the listing reads each field from the
// bytes, the assembler parses it from the text and appends it. Every call returns the
// field's value (0 for Text and Blob), so that counts and sizes can steer later fields.
class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;
    // blobBytes: the size of a Blob field, else 0.
    virtual std::uint64_t Field(FieldKind kind, std::string_view name,
                                std::uint64_t blobBytes = 0) = 0;
    // True once the walk cannot go on (bytes ran out, a value did not parse): the layout
    // stops asking for fields.
    virtual bool Stopped() const = 0;
};

// The opcode and, for "@" and the pointer commands "$S", "$P", "$M", "$C", "$V", the
// sub-opcode: the bytes that select a layout.
struct OpcodeKey {
    Byte opcode = 0;
    std::optional<Byte> sub;
    std::size_t Size() const { return sub ? 2 : 1; }
};

// The key of the command at the start of bytes; nothing when bytes is empty or an "@"
// lacks its sub-opcode.
std::optional<OpcodeKey> KeyOf(std::span<const Byte> bytes);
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
