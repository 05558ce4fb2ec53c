#pragma once
// One description per command of the module: its opcode, its log name, the reply it is
// waited for with, its time-out, what happens on the PC before it goes out, and its
// fields in the order and widths they lie in the bytes after the opcode. The opcode
// table, the builders, the script listing and assembler, and the measure of a sent
// command are all read from these.

#include "protocol/WireBytes.h"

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

// What else a field does beyond carrying its value.
enum class FieldRole : std::uint8_t {
    Plain,
    // Present only on the classes with glyph groups.
    GlyphGroup,
    // The same, and its value (0, 1 or 2) selects the size of the GlyphBlob after it;
    // any other value has no layout.
    GlyphSize,
    // Its value counts how often the `group` fields after it repeat; each repeat's names
    // carry its number from 1 ("x1", "y1", "x2" ...).
    Count,
    // Width and height of an image; PixelBlob holds two bytes for each of its pixels.
    Width,
    Height,
    // Its value is the byte count of the SizedBlob after it.
    Size,
    // Blobs: `bytes` bytes; the glyph of the group (8 bytes without groups); the pixels;
    // the size field's count.
    FixedBlob,
    GlyphBlob,
    PixelBlob,
    SizedBlob,
};

struct FieldEntry {
    FieldKind kind;
    std::string_view name;
    FieldRole role = FieldRole::Plain;
    // FixedBlob: its bytes. Count: how many of the fields after it repeat.
    std::uint32_t arg = 0;
};

// What the tool does on the PC for an opcode before (or instead of) sending it.
enum class PcAction {
    None,
    // PC-side script opcodes: executed on the PC, never sent.
    ScriptDelay,      // 0x07
    ScriptSetCounter, // 0x08
    ScriptDecrement,  // 0x09
    ScriptGotoIfNot0, // 0x0A
    ScriptGoto,       // 0x0B
    ScriptExit,       // 0x0C
    // Handed to the simulator; it decides whether to draw (settings, device).
    Simulate,
    // Shown in a message box when no device is connected.
    MessageJoystick,
    MessageTouch,
    // No device: Reply := 06.
    AutobaudReply,
};

// What the bytes that come back mean.
enum class ReplyMeaning : std::uint8_t {
    Acknowledge, // 06 done, 15 refused
    Data,        // the answer itself (a pixel, a version, a sector)
    Listing,     // runs to the time-out: the module sends until it has no more
    PcSide,      // never sent, nothing comes back
};

// The commands whose reply length or time-out come from their own parameters.
enum class ReplyRule : std::uint8_t {
    Fixed,
    FlashPage,    // "X" 00 reads a whole flash page, every other "X" answers one byte
    ControlQuery, // "Y" FF asks for four bytes
    WaitTimeout,  // "j": the module's own time-out (the word after the mode) plus 100 ms
};

// The opcode and, for "@" and the pointer commands "$S", "$P", "$M", "$C", "$V", the
// sub-opcode: the bytes that select a description.
struct OpcodeKey {
    Byte opcode = 0;
    std::optional<Byte> sub;
    std::size_t Size() const { return sub ? 2 : 1; }
    friend bool operator==(const OpcodeKey&, const OpcodeKey&) = default;
};

// The key of a plain opcode, a pointer command ("$" and its letter) and a card command.
constexpr OpcodeKey PlainKey(Byte opcode) {
    return {opcode, std::nullopt};
}
constexpr OpcodeKey PointerKey(Byte sub) {
    return {'$', sub};
}
constexpr OpcodeKey CardKey(Byte sub) {
    return {'@', sub};
}

// The key of the command at the start of bytes; nothing when bytes is empty or an "@"
// lacks its sub-opcode.
std::optional<OpcodeKey> KeyOf(std::span<const Byte> bytes);

struct CommandDescription {
    OpcodeKey key;
    std::string_view name;
    long replyLength = 1;
    int timeoutMs = 100;
    PcAction action = PcAction::None;
    ReplyMeaning meaning = ReplyMeaning::Acknowledge;
    ReplyRule rule = ReplyRule::Fixed;
    // Only what scripts and panels can write is laid out; a command without a layout is
    // still known to the opcode table.
    bool hasLayout = true;
    std::span<const FieldEntry> fields = {};
};

// Every description, the plain opcodes first, then "$" and its pointer commands, then "@".
std::span<const CommandDescription> AllDescriptions();
// The description of exactly this key; nothing for a key the module does not know.
const CommandDescription* FindDescription(const OpcodeKey& key);

// The direction of a walk over a command's fields: the listing reads each field from the
// bytes, the assembler parses it from the text and appends it, a builder hands its panel's
// values. Every call returns the field's value (0 for Text and Blob), so that counts and
// sizes can steer later fields.
class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;
    // blobBytes: the size of a Blob field, else 0.
    virtual std::uint64_t Field(FieldKind kind, std::string_view name,
                                std::uint64_t blobBytes = 0) = 0;
    // True once the walk cannot go on (bytes ran out, a value did not parse): the walk
    // stops asking for fields.
    virtual bool Stopped() const = 0;
};

// Walks the fields of a description on a device class. Returns an empty text when done,
// else what is wrong with a value the visitor returned (a glyph group without a layout).
// A visitor that stops ends the walk early; the caller knows why.
std::string VisitFields(const CommandDescription& description, int deviceClass,
                        FieldVisitor& visitor);

} // namespace q7
