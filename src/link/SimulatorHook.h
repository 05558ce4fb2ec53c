#pragma once
// The engine hands every "Simulate" row to this before the command goes out.

#include "link/Bytes.h"
#include "link/ParamCursor.h"

#include <span>

namespace q7 {

class SimulatorHook {
public:
    virtual ~SimulatorHook() = default;
    // command[0] is the opcode as the caller built it ("@": command[1] the sub-opcode);
    // the cursor stands at the second byte.
    virtual void Simulate(std::span<const Byte> command, ParamCursor& cursor) = 0;
};

} // namespace q7
