#pragma once
// What a builder that can refuse hands back: the bytes to send (none when refused),
// the messages to show first, and a computed time-out where the command has one.

#include "link/Bytes.h"

#include <string>
#include <vector>

namespace q7 {

struct BuiltCommand {
    CommandBytes bytes; // empty: nothing is sent
    // Shown one after the other in a message box before anything goes out.
    std::vector<std::string> messages;
    // Milliseconds for sendcmd's override; -1 keeps the opcode table's time-out.
    int timeoutOverrideMs = -1;

    bool Sends() const { return !bytes.empty(); }
};

} // namespace q7
