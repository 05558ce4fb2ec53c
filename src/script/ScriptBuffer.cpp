/*
 * Keeps the recording and the run state of a script, and mirrors their changes into the display
 * texts and button states. Script actions take their parameters from the cursor and change the
 * counter, the next position or the status. Display fields are set before Notify, so the callback
 * sees the finished state; a goto moves nextPos without notifying.
 */
#include "script/ScriptBuffer.h"

namespace q7 {

void ScriptBuffer::setscrpstat(ScriptStatus value) {
    status = value;
    // With the top bit masked off, 0x81 shows as Running, while status keeps the full value.
    switch (static_cast<Byte>(static_cast<Byte>(value) & 0x7F)) {
    case 0: // Loaded
    case 5: // PauseRequested
        display.indicator = Indicator::Yellow;
        display.runEnabled = display.stepEnabled = display.pauseEnabled = true;
        break;
    case 1: // Running
        display.indicator = Indicator::Lime;
        display.runEnabled = display.stepEnabled = false;
        display.pauseEnabled = true;
        break;
    case 2: // Paused
        display.indicator = Indicator::Yellow;
        display.runEnabled = display.stepEnabled = true;
        display.pauseEnabled = false;
        break;
    case 3: // NoScript
        display.indicator = Indicator::Red;
        display.runEnabled = display.stepEnabled = display.pauseEnabled = false;
        display.address = "No Script Loaded";
        display.name.clear();
        break;
    default: // Stepping changes nothing on screen
        break;
    }
    Notify();
}

void ScriptBuffer::Record(std::span<const Byte> command) {
    recorded.insert(recorded.end(), command.begin(), command.end());
    // The size is also the 0-based offset at which the next recorded command will start.
    display.currentAddress = "Current Address: " + std::to_string(recorded.size());
    Notify();
}

ScriptActionResult ScriptBuffer::RunScriptAction(PcAction action, ParamCursor& cursor) {
    switch (action) {
    case PcAction::ScriptDelay:
        // In any other state the parameter is not read and the result is empty.
        if (status == ScriptStatus::Running)
            return {cursor.ReadWord()};
        break;
    case PcAction::ScriptSetCounter:
        SetCounter(cursor.ReadByte());
        break;
    case PcAction::ScriptDecrement:
        DecrementCounter();
        break;
    case PcAction::ScriptGotoIfNot0: {
        // Read before the counter is tested, so the cursor passes the address even when no jump is
        // made.
        const std::uint32_t address = cursor.ReadLong();
        if (counter != 0)
            nextPos = static_cast<std::int64_t>(address) + 1;
        break;
    }
    case PcAction::ScriptGoto:
        // Addresses count from 0 and nextPos from 1, so address 16 becomes position 17.
        nextPos = static_cast<std::int64_t>(cursor.ReadLong()) + 1;
        break;
    case PcAction::ScriptExit:
        if (status == ScriptStatus::Running || status == ScriptStatus::Stepping)
            setscrpstat(ScriptStatus::NoScript);
        break;
    default:
        break;
    }
    return {};
}

void ScriptBuffer::SetCounter(Byte value) {
    counter = value;
    display.counter = "Counter: " + std::to_string(counter);
    Notify();
}

void ScriptBuffer::DecrementCounter() {
    SetCounter(counter == 0 ? Byte{0} : static_cast<Byte>(counter - 1));
}

void ScriptBuffer::ClearRecording() {
    recorded.clear();
    display.currentAddress = "Current Address: 0";
    Notify();
}

void ScriptBuffer::SetAddressLabel(long address) {
    display.address = "Address: " + std::to_string(address);
    Notify();
}

} // namespace q7
