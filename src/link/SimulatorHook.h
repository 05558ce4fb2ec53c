#pragma once
// The engine hands every "Simulate" row to this before the command goes out.

#include "link/Bytes.h"

#include <optional>
#include <span>

namespace q7 {

class SimulatorHook {
  public:
    virtual ~SimulatorHook() = default;
    // command[0] is the opcode as the caller built it ("@": command[1] the sub-opcode).
    // Returns the answer the PC makes up when no module is attached ("R", "V"), else
    // nothing.
    virtual std::optional<ByteString> Simulate(std::span<const Byte> command) = 0;
};

} // namespace q7
