#pragma once
// What the window knows of the link besides the port itself (which is SerialPort::IsOpen).

#include <string>

namespace q7 {

enum Orientation : int {
    OrientationPortrait = 250,
    OrientationPortraitR = 248,
    OrientationLandscape = 249,
    OrientationLandscapeR = 247,
};

struct LinkState {
    std::string portName;         // the entry the port was opened with
    int baud = 0;                 // the speed the port runs at (0: none set)
    bool deviceConnected = false; // true after an Open on a port; Close leaves it
    int deviceClass = 0;          // 0, 1, 2 or 4: coordinate widths
    int deviceType = 0;
    int hardwareRevision = 0;
    int firmwareRevision = 0;
    int horizontalResolution = 0; // -1 for an unknown code
    int verticalResolution = 0;
    int width = 0; // panel size in the current orientation
    int height = 0;
    int orientation = OrientationPortrait;
};

// The panel size in the current orientation: the resolutions as they are in the two
// portrait orientations, swapped otherwise (also for a code no turn belongs to).
void ApplyOrientation(LinkState& link);

} // namespace q7
