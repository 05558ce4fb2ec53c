#pragma once
// Open, Close, the speed change and the small port tools, over the engine and its
// injected services. The window and the headless runner run exactly these.

#include "link/Engine.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"

#include <functional>
#include <string>

namespace q7 {

inline constexpr std::string_view kNoDisplay = "No Display";
inline constexpr std::string_view kInvalidRom = "Please select a valid Q7Rom Image first";
inline constexpr std::string_view kNoPortSelected =
    "Please select a port, or 'No Display' for display simulation";

struct OpenRequest {
    std::string portEntry;  // a port name or path, or "No Display"
    std::string speedEntry; // text of the "Speed:" list
    // When set, a port that cannot be opened is told here instead of in a message box:
    // the attempts of a wait for a lost link to come back, which nobody answers.
    std::function<void(const std::string&)> refused{};
};

struct OpenResult {
    bool opened = false;    // false: the window stays in the closed layout
    std::string statusLine; // the identified module, "" when identification failed
};

// Up to identification (the status query follows, QueryStatus.h). loadRom loads the
// ROM of the settings and returns whether it is usable; it may change the
// orientation. Every refusal has already been shown through the prompts. progress is
// told of each autobaud attempt (the window's status bar).
OpenResult OpenLink(Engine& engine, SimPanel& panel, RomImage& rom, const OpenRequest& request,
                    const std::function<bool()>& loadRom, const LogSink& log,
                    const std::function<void(int attempt, int attempts)>& progress = {});

// Closes the port of a connected device (and lets it settle 1000 ms), logs
// "<entry> Closed" and forgets the module.
void CloseLink(Engine& engine, const std::string& portEntry, const LogSink& log);

// The link with no module: nothing identified and no device connected. Close, a lost
// device and every Open start from it, so nothing of an earlier module (class, type,
// firmware, panel size) outlives its link. The orientation is kept: the next ROM load
// sets it.
void ForgetModule(LinkState& link);

// "Q" and the speed index straight to the port, then the PC side at the new rate;
// logs "Set Comm Speed <entry> <outcome>". With no port only the line is written.
// A port whose speed is fixed is left alone: the module is not told, the reason is
// shown and logged, and the result is false (the link runs at the old speed).
bool ChangeSpeed(Engine& engine, const std::string& speedEntry, const LogSink& log);

// Reads what is waiting, a byte at a time, and logs "Check combuff <outcome>".
void CheckResp(Engine& engine, const LogSink& log);

enum class LineControl { SetDtr, ClearDtr, SetRts, ClearRts };
// Does nothing without an open port.
void SetLineControl(Engine& engine, LineControl control);

} // namespace q7
