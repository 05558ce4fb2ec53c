#pragma once

namespace q7 {

// The switches of the settings dialog that the engine and the simulator read.
// The defaults are the settings dialog's, so the window, the runner and the emulator
// start alike.
struct SimSettings {
    bool simulate = true;          // "Simulate commands on PC, if possible"
    bool simDisplayObject = true;  // "Simulate Display Object by reading uSD (Slow) "
    bool simCopyMcToScreen = true; // "Simulate Copy MC to Screen by reading uSD (Slow)"
    bool simVideo = false;         // "Simulate Display Video by reading uSD (Very slow)"
    long startSector = 100000;     // where "Load from display" saves the screen first
};

} // namespace q7
