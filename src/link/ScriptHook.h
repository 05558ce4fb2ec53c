#pragma once
// What the engine asks of the script layer: the PC-side script opcodes, and the
// recording of what was sent. The engine knows nothing else of scripts.

#include "link/Bytes.h"
#include "protocol/OpcodeTable.h"
#include "protocol/ParamCursor.h"

#include <span>

namespace q7 {

struct ScriptActionResult {
    // >= 0: a delay of a running script; the engine waits this long and logs
    // "<Simulated>". Every other script opcode logs "<Not executed>".
    int delayMs = -1;
};

class ScriptHook {
  public:
    virtual ~ScriptHook() = default;
    // One of the script opcodes 0x07..0x0C; the cursor stands at its first parameter.
    virtual ScriptActionResult RunScriptAction(PcAction action, ParamCursor& cursor) = 0;
    // Asked before a command's own action runs, so that an exit or a "Load" during its
    // wait cannot make a script's command part of the recording.
    virtual bool Recording() const = 0;
    // The command as it went out (with the Ctrl bit).
    virtual void Record(std::span<const Byte> sent) = 0;
};

} // namespace q7
