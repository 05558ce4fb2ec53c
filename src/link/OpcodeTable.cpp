/*
 * Turns the first bytes of a command into the reply length, time-out and PC-side action that go
 * with it. Two row lists, one for plain opcodes and one for those behind "@", are spread into
 * 256-slot indexes, so a lookup is a single array access. LookupOpcode picks the index, falls back
 * to an "Unknown" entry for an empty slot, and for a few plain opcodes replaces the reply length
 * or time-out by one worked out from the parameters. The tables stay constant; callers get their
 * own copy of the entry.
 */
#include "link/OpcodeTable.h"

#include <array>
#include <optional>

namespace q7 {
namespace {

// Used for a byte without a row: up to 10 reply bytes are expected within 100 ms, and nothing runs
// on the PC.
constexpr OpcodeEntry kUnknown{"Unknown Command", 10, 100, PcAction::None};
constexpr OpcodeEntry kUnknownExtended{"Unknown Extended command", 10, 100, PcAction::None};

struct Row {
    Byte opcode;
    OpcodeEntry entry;
};

using A = PcAction;

// The columns after the opcode are log name, reply length in bytes, time-out in ms and PC-side
// action. For X, Y and $ the length here is replaced in LookupOpcode, and for j the time-out, so a
// change to those must be made there.
constexpr Row kMain[] = {
    {0x07, {"Delay", 1, 100, A::ScriptDelay}},
    {0x08, {"Set counter", 1, 100, A::ScriptSetCounter}},
    {0x09, {"Decrement counter", 1, 100, A::ScriptDecrement}},
    {0x0A, {"Goto if Not 0", 1, 100, A::ScriptGotoIfNot0}},
    {0x0B, {"Goto", 1, 100, A::ScriptGoto}},
    {0x0C, {"Exit MC Program", 1, 100, A::ScriptExit}},
    // The variable commands go to the module like any other; they answer one byte
    // (an acknowledgement or a short data byte), so one byte ends the wait.
    {0x0D, {"Manipulate variable", 1, 100, A::None}},
    {0x0E, {"Conditional Goto", 1, 100, A::None}},
    {0x0F, {"Trace On", 1, 100, A::None}},
    {0x10, {"Trace Off", 1, 100, A::None}},
    {0x11, {"Read RAW variable", 1, 100, A::None}},
    {0x12, {"Write RAW variable", 1, 100, A::None}},
    {'$', {"Scroll Control", 1, 100, A::None}},
    {'A', {"Add Bitmapped Character", 1, 500, A::Simulate}},
    {'B', {"Set Background Color", 1, 4000, A::Simulate}},
    {'C', {"Circle", 1, 100, A::Simulate}},
    {'D', {"Display Bitmapped Character", 1, 100, A::Simulate}},
    {'E', {"Erase Screen", 1, 100, A::Simulate}},
    {'F', {"Set Font Size", 1, 100, A::Simulate}},
    {'G', {"Draw Triangle", 1, 100, A::Simulate}},
    {'I', {"Image", 1, 50000, A::Simulate}},
    {'J', {"Get Joystick", 1, 500000, A::MessageJoystick}},
    {'L', {"Draw Line", 1, 100, A::Simulate}},
    {'N', {"Sound Note", 1, 500000, A::Simulate}},
    {'O', {"Opaque / Transparent Text", 1, 100, A::Simulate}},
    {'P', {"Put Pixel", 1, 100, A::Simulate}},
    {'Q', {"Set Baud", 1, 100, A::None}},
    {'R', {"Read Pixel", 2, 100, A::Simulate}},
    {'S', {"Unformatted String", 1, 800, A::Simulate}},
    {'T', {"Formatted Char", 1, 100, A::Simulate}},
    {'U', {"Autobaud", 1, 500, A::AutobaudReply}},
    {'V', {"Version", 5, 400, A::Simulate}},
    {'W', {"Write Bus", 1, 100, A::None}},
    {'X', {"Flash control", 1, 1000, A::None}},
    {'Y', {"Control ", 1, 3000, A::None}},
    {'Z', {"Sleep", 1, 100, A::None}},
    {'a', {"Read Bus", 1, 100, A::None}},
    {'b', {"Text Button", 1, 100, A::Simulate}},
    {'c', {"Block Copy + Paste", 1, 2000, A::Simulate}},
    {'e', {"Draw Ellipse", 1, 100, A::Simulate}},
    {'g', {"Draw Polygon", 1, 100, A::Simulate}},
    {'i', {"Read Pin", 1, 100, A::None}},
    {'j', {"Wait Joystick", 1, 100, A::MessageJoystick}},
    {'n', {"Play Tune", 1, 500000, A::Simulate}},
    {'o', {"Get Touch", 4, 500, A::MessageTouch}},
    {'p', {"Set Pen Style", 1, 100, A::Simulate}},
    {'r', {"Draw Rectangle", 1, 100, A::Simulate}},
    {'s', {"Formatted String", 1, 400, A::Simulate}},
    {'t', {"Unformatted Char", 1, 100, A::Simulate}},
    {'u', {"Detect Region", 1, 100, A::MessageTouch}},
    {'v', {"Volume", 1, 100, A::None}},
    {'w', {"Wait for Touch", 1, 100, A::MessageTouch}},
    {'y', {"Write Pin", 1, 100, A::None}},
    {'z', {"Get Status", 1, 100, A::None}},
};

// Keyed by the byte after "@". The letters are independent of the main table: A is "Set Address"
// here but "Add Bitmapped Character" there.
constexpr Row kExtended[] = {
    {'A', {"Set Address", 1, 100, A::None}},
    {'C', {"Copy screen to Memory Card", 1, 10000, A::None}},
    {'D', {"Read CSD", 16, 500, A::None}},
    {'I', {"Copy Memory card to screen", 1, 500, A::Simulate}},
    {'M', {"Play Video", 1, 500000, A::Simulate}},
    {'O', {"Display Object", 9, 100, A::Simulate}},
    {'P', {"Execute Program", 1, 100, A::None}},
    {'R', {"Read Sector", 512, 2000, A::None}},
    {'V', {"Play Video", 1, 500000, A::Simulate}},
    {'W', {"Write Sector", 1, 5000, A::None}},
    {'a', {"Receive file FAT", 4, 100, A::None}},
    {'c', {"Copy screen to Memory Card Fat", 1, 10000, A::None}},
    // Never reached: the wait always runs to the time-out.
    {'d', {"Dir Fat", 100000000, 500, A::None}},
    {'e', {"Erase Fat", 1, 100, A::None}},
    {'i', {"Init uSD", 1, 5000, A::None}},
    {'l', {"Play WAV", 1, 600000, A::None}},
    {'m', {"Display Image Icon Fat", 1, 5000, A::None}},
    {'p', {"Run Program from MC Fat", 1, 100, A::None}},
    {'r', {"Read Byte", 1, 100, A::None}},
    {'t', {"Write file FAT", 1, 100, A::None}},
    {'w', {"Write Byte", 1, 5000, A::None}},
};

// Puts each row in the slot of its opcode and leaves the other slots empty, which is how an
// unknown byte is recognised. A Byte cannot exceed 255, so indexing needs no range check. If two
// rows shared an opcode, the later one would silently win.
template <std::size_t N>
constexpr std::array<std::optional<OpcodeEntry>, 256> Index(const Row (&rows)[N]) {
    std::array<std::optional<OpcodeEntry>, 256> index{};
    for (const auto& row : rows)
        index[row.opcode] = row.entry;
    return index;
}

const auto kMainIndex = Index(kMain);
const auto kExtendedIndex = Index(kExtended);

// Gives 0 past the end, so short and even empty commands can be looked up without a size check at
// each use.
Byte At(std::span<const Byte> command, std::size_t i) {
    return i < command.size() ? command[i] : Byte{0};
}

} // namespace

OpcodeEntry LookupOpcode(std::span<const Byte> command) {
    const Byte first = At(command, 0);
    // Extended commands return from this branch, so the parameter rules below never apply to them.
    // A lone "@" reads its sub-opcode as 0, which has no row, and gives the unknown extended
    // entry.
    if (first == '@') {
        const auto& row = kExtendedIndex[At(command, 1)];
        return row ? *row : kUnknownExtended;
    }
    const auto& row = kMainIndex[first];
    if (!row)
        return kUnknown;
    // A copy, because the adjustments below must not alter the shared table.
    OpcodeEntry entry = *row;
    switch (first) {
    case 'X': // a flash page read answers a whole page
        // A lone X reads its parameter as 0 and therefore expects the full 512 bytes.
        entry.replyLength = At(command, 1) == 0x00 ? 512 : 1;
        break;
    case 'Y': // Y FF asks for four bytes
        entry.replyLength = At(command, 1) == 0xFF ? 4 : 1;
        break;
    case '$': // the floating pointer's coordinates come back as three bytes
        entry.replyLength = At(command, 1) == 'C' ? 3 : 1;
        break;
    case 'j': // waits the module's own time-out plus 100 ms
        // The time-out is a word, high byte first: parameters 01 F4 at positions 2 and 3 give 1 *
        // 256 + 244 + 100 = 600 ms. If both bytes are absent, 100 ms remain.
        entry.timeoutMs = At(command, 2) * 256 + At(command, 3) + 100;
        break;
    default:
        break;
    }
    return entry;
}

} // namespace q7
