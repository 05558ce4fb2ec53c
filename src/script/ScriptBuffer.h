#pragma once
// The recording buffer, the loaded script and the script status with what the
// "Script Execution" and "Script Creation" groups show of them. The window mirrors
// the display fields into its labels whenever Changed fires.

#include "link/Bytes.h"
#include "link/ScriptHook.h"

#include <cstdint>
#include <functional>
#include <string>

namespace q7 {

enum class ScriptStatus : Byte {
    Loaded = 0,
    Running = 1,
    Paused = 2,
    NoScript = 3,
    Stepping = 4,
    PauseRequested = 5,
};

enum class Indicator { Red, Yellow, Lime };

struct ScriptDisplay {
    Indicator indicator = Indicator::Red;
    bool runEnabled = false;
    bool stepEnabled = false;
    bool pauseEnabled = false;
    std::string currentAddress = "Current Address: 0"; // "Script Creation"
    std::string address = "No Script Loaded";
    std::string counter = "Counter: 0";
    std::string name;
};

class ScriptBuffer : public ScriptHook {
  public:
    ByteString recorded;
    ByteString loaded;
    // 1-based position in loaded of the next command; 64 bits so that a goto to any
    // 32-bit address plus one stays positive on every platform.
    std::int64_t nextPos = 1;
    Byte counter = 0;
    ScriptStatus status = ScriptStatus::NoScript;
    // Counts the loads ("Load" and LoadScriptFile), so that a view of loaded can tell a
    // new script without comparing its bytes.
    std::uint64_t loadCount = 0;
    ScriptDisplay display;
    std::function<void()> changed;

    // Stores the status and updates the display by its low 7 bits.
    void setscrpstat(ScriptStatus value);
    // Commands are recorded only while no script is active.
    bool Recording() const override {
        return status == ScriptStatus::Loaded || status == ScriptStatus::NoScript;
    }
    void Record(std::span<const Byte> command) override;
    // 0x07..0x0C: a delay only while running; a counter, goto or exit changes the state.
    ScriptActionResult RunScriptAction(PcAction action, ParamCursor& cursor) override;
    void SetCounter(Byte value);
    // A zero counter stays at zero: a loop entered with 0 runs once instead of 256 times.
    void DecrementCounter();
    // "Clear Script": empties recorded; loaded and the status stay.
    void ClearRecording();
    void SetAddressLabel(long address);
    void Notify() {
        if (changed)
            changed();
    }
};

} // namespace q7
