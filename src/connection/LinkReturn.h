#pragma once
// A link that drops and comes back: which port names can come back, and the wait for
// one to do so. The session runs the wait; the window, the runner and its session mode
// only say how long to wait and what to do next.

#include "link/Engine.h"

#include <functional>
#include <string>

namespace q7 {

// True when `portName` names the same module again once it is back: a network port,
// or a local name that is a symbolic link (a by-id name, a fixed link to a
// pseudo-terminal), which the system or a test points at the device once it is there.
// A plain device path may go to another device when the lost one comes back, so it
// is not waited for. Asked when the link is opened: a by-id link goes with its device.
bool PortCanComeBack(const std::string& portName);

// Attempts are this far apart while the port is missing.
inline constexpr int kReturnRetryMs = 250;

struct LinkReturn {
    bool back = false;
    int attempts = 0;
    double seconds = 0.0; // from the start of the wait to the port back, or to giving up
};

// Calls `attempt` until it returns true, `waitSeconds` have passed or the waits are
// stopped, with the window live between attempts. `attempt` is made at least once.
// Logs "Link dropped on <port>: waiting up to N s for it to come back", then
// "Link back on <port> after S s" or "Link not back on <port> after N s".
LinkReturn WaitForLinkReturn(Engine& engine, const std::string& portName, int waitSeconds,
                             const std::function<bool()>& attempt, const LogSink& log);

// The seconds of a wait in the log: one decimal, '.' whatever the locale.
std::string WaitSecondsText(double seconds);

} // namespace q7
