#pragma once
// After identification: the capability flags, the simulated panel's size and the
// card status, as the window shows them.

#include "connection/CardStatus.h"
#include "connection/DeviceCapabilities.h"
#include "link/Engine.h"
#include "sim/SimPanel.h"

namespace q7 {

struct StatusResult {
    DeviceCapabilities caps;
    bool cardStatusShown = false;    // the six boxes and the "Device Status" group
    bool cardStatusAnswered = false; // "z" brought its byte
    CardStatus card;
    bool sleepPanelShown = false; // "Z - Sleep"
    bool doubleAckShown = false;  // "Double Ack to begin Xmit"; when hidden it is checked
};

// True when the module reports its card status with "z" (and a port is open to ask).
bool CardStatusApplies(const LinkState& link, bool portOpen);
bool SleepPanelApplies(const LinkState& link);
bool DoubleAckApplies(const LinkState& link);

// Derives the flags (`previous` are the window's flags so far), sizes the panel to
// width x height filled black when the module has a display, and reads the card
// status with "z" where the module has one. An empty reply to "z" leaves every box
// unchecked: the state is unknown, so nothing is claimed.
StatusResult QueryStatus(Engine& engine, SimPanel& panel, bool extended,
                         const DeviceCapabilities& previous, const LogSink& log);

} // namespace q7
