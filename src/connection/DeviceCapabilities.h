#pragma once
// The capability flags that shape the window, derived from the device class and the
// firmware revision once a link is open.

namespace q7 {

struct DeviceCapabilities {
    bool display = false;
    bool sound = false;
    bool newImages = false;
    bool fat = false;
    bool raw = false;
    bool orientation = false;
    bool status = false;
    bool variables = false;
    friend bool operator==(const DeviceCapabilities&, const DeviceCapabilities&) = default;
};

// Flags by class: 0 (small panels), 1 (large panels), 2 (the 240-wide panel), 4 (no
// display). `previous` is what the window had before; class 2 gets its own set (see
// the .cpp). In the extended layout everything but display and status is turned on.
DeviceCapabilities DeriveCapabilities(int deviceClass, int firmwareRevision, bool extended,
                                      const DeviceCapabilities& previous);

} // namespace q7
