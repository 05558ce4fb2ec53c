#pragma once
// The requests of --control: one JSON object a line in, one a line out. Every request
// names its "op"; every reply has "ok" and, when false, "error". A request that cannot
// be carried out as a whole changes nothing.

#include "FaultSwitch.h"
#include "ModuleModel.h"
#include "ModuleScreen.h"
#include "PanelInput.h"

#include <functional>
#include <string>
#include <string_view>

namespace q7emu {

// What the line has carried since the start, for "counters".
struct LineCounters {
    long commands = 0;      // whole commands framed (file data and dropped bytes not)
    long long bytesIn = 0;  // from every host
    long long bytesOut = 0; // to every host
    std::string lastCommand;
};

// The running module, as the requests reach it.
struct ControlTarget {
    ModuleModel& model;
    ModuleScreen& screen;
    PanelInput& input;
    FaultSwitch& faults;
    const LineCounters& counters;
    // The card was inserted, removed or protected: the screen's card and the window's
    // status line follow.
    std::function<void()> cardChanged;
    bool quit = false; // set by "quit"; the reply still goes out
};

// The reply to one request line (without its line feed).
std::string HandleControlRequest(std::string_view line, ControlTarget& target);

} // namespace q7emu
