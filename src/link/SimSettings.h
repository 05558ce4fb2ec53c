#pragma once

namespace q7 {

// The switches of the settings dialog that the engine and the simulator read. The
// defaults are the dialog's: the window, the runner and the emulator all start so.
struct SimSettings {
    bool simulate = true;           // "Simulate commands on PC, if possible"
    bool simDisplayObject = false;  // "Simulate Display Object by reading uSD (Slow) "
    bool simCopyMcToScreen = false; // "Simulate Copy MC to Screen by reading uSD (Slow)"
    bool simVideo = false;          // "Simulate Display Video by reading uSD (Very slow)"
    long startSector = 0;
};

} // namespace q7
