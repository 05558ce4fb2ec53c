#pragma once
// Every opcode the tool knows: log name, expected reply length, time-out and the
// PC-side action that runs before the command goes out.

#include "link/Bytes.h"

#include <span>
#include <string_view>

namespace q7 {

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

struct OpcodeEntry {
    std::string_view name;
    long replyLength = 10;
    int timeoutMs = 100;
    PcAction action = PcAction::None;

    bool ExecutedOnPc() const {
        return action >= PcAction::ScriptDelay && action <= PcAction::ScriptExit;
    }
};

// Looks the command up by its first byte ("@": by its second). "X", "Y" and "j" take
// their length or time-out from their parameters; a command too short for those
// bytes reads them as 0. Never fails: unknown bytes give the "Unknown ..." rows.
OpcodeEntry LookupOpcode(std::span<const Byte> command);

inline constexpr std::string_view kMessageJoystick = "Cannot Simulate a Joystick";
inline constexpr std::string_view kMessageTouch = "Cannot Simulate a TouchScreen";

} // namespace q7
