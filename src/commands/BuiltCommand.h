#pragma once
// What a builder that can refuse hands back: the bytes to send (none when refused),
// the messages to show first, and a computed time-out where the command has one.

#include "link/Bytes.h"

#include <optional>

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

// A builder whose panel has x or y fields, run only when every field fits the device
// class: otherwise no bytes and the refusal of CheckFields(panel, deviceClass).
template <typename Panel>
BuiltCommand BuildChecked(CommandBytes (*build)(const Panel&, int), const Panel& panel,
                          int deviceClass) {
    BuiltCommand built;
    if (std::optional<std::string> refusal = CheckFields(panel, deviceClass))
        built.messages.push_back(std::move(*refusal));
    else
        built.bytes = build(panel, deviceClass);
    return built;
}

} // namespace q7
