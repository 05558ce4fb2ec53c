#pragma once
// Every opcode the tool knows: log name, expected reply length, time-out and the
// PC-side action that runs before the command goes out, as the command descriptions
// give them.

#include "protocol/CommandDescription.h"
#include "protocol/WireBytes.h"

#include <span>
#include <string_view>

namespace q7 {

struct OpcodeEntry {
    std::string_view name;
    long replyLength = 10;
    int timeoutMs = 100;
    PcAction action = PcAction::None;

    bool ExecutedOnPc() const {
        return action >= PcAction::ScriptDelay && action <= PcAction::ScriptExit;
    }
};

// Looks the command up by its first byte ("@": by its second; "$": by its second where
// that names a pointer command). "X", "Y" and "j" take their length or time-out from
// their parameters; a command too short for those bytes reads them as 0. Never fails:
// unknown bytes give the "Unknown ..." rows.
OpcodeEntry LookupOpcode(std::span<const Byte> command);

inline constexpr std::string_view kMessageJoystick = "Cannot Simulate a Joystick";
inline constexpr std::string_view kMessageTouch = "Cannot Simulate a TouchScreen";

} // namespace q7
