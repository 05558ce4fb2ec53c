#include "connection/DeviceCapabilities.h"

namespace q7 {

DeviceCapabilities DeriveCapabilities(int deviceClass, int firmwareRevision, bool extended,
                                      const DeviceCapabilities& previous) {
    DeviceCapabilities caps = previous;
    const int fw = firmwareRevision;
    switch (deviceClass) {
    case 0:
    case 2:
        // The 240-wide panel (class 2) is a small-panel firmware with word x
        // coordinates: it draws, has sound and raw sectors like class 0, and reports
        // status and orientation from the same firmware revision on. Inheriting the
        // previous module's flags would show panels this module may not have.
        caps = {.display = true,
                .sound = true,
                .newImages = false,
                .fat = false,
                .raw = true,
                .orientation = fw >= 18,
                .status = fw >= 18,
                .variables = false};
        break;
    case 1:
        caps = {.display = true,
                .sound = false,
                .newImages = fw >= 17,
                .fat = true,
                .raw = true,
                .orientation = fw >= 17,
                .status = fw >= 17,
                .variables = false};
        break;
    case 4:
        caps = {.display = false,
                .sound = false,
                .newImages = false,
                .fat = fw >= 33,
                .raw = true,
                .orientation = false,
                .status = true,
                .variables = false};
        break;
    default:
        break;
    }
    if (extended) {
        caps.sound = true;
        caps.newImages = true;
        caps.fat = true;
        caps.raw = true;
        caps.orientation = true;
        caps.variables = true;
    }
    return caps;
}

} // namespace q7
