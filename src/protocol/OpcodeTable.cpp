/*
 * Finds the log name, reply length, time-out and PC action for a command's bytes. LookupOpcode
 * forms a key, fetches its description and copies the fixed figures, then lets the description's
 * reply rule replace one of them from the parameter bytes. Keys without a description get one of
 * two fallback rows.
 */
#include "protocol/OpcodeTable.h"

#include "protocol/ModuleConstants.h"

namespace q7 {
namespace {

constexpr OpcodeEntry kUnknown{"Unknown Command", 10, 100, PcAction::None};
constexpr OpcodeEntry kUnknownExtended{"Unknown Extended command", 10, 100, PcAction::None};

Byte At(std::span<const Byte> command, std::size_t i) {
    return i < command.size() ? command[i] : Byte{0};
}

} // namespace

OpcodeEntry LookupOpcode(std::span<const Byte> command) {
    const Byte first = At(command, 0);
    // An "@" too short for its sub-opcode reads it as 0, which names no card command.
    const OpcodeKey key = first == '@' ? OpcodeKey{first, At(command, 1)}
                                       : KeyOf(command).value_or(OpcodeKey{first, std::nullopt});
    const CommandDescription* d = FindDescription(key);
    if (!d)
        return first == '@' ? kUnknownExtended : kUnknown;
    OpcodeEntry entry{d->name, d->replyLength, d->timeoutMs, d->action};
    switch (d->rule) {
    case ReplyRule::FlashPage:
        entry.replyLength = At(command, 1) == 0x00 ? static_cast<long>(kFlashPageBytes) : 1;
        break;
    case ReplyRule::ControlQuery:
        entry.replyLength = At(command, 1) == 0xFF ? 4 : 1;
        break;
    case ReplyRule::WaitTimeout:
        // Bytes 2 and 3 form a word, high byte first, and 100 is added: 01 F4 gives 500 + 100 =
        // 600.
        entry.timeoutMs = At(command, 2) * 256 + At(command, 3) + 100;
        break;
    case ReplyRule::Fixed:
        break;
    }
    return entry;
}

} // namespace q7
