#pragma once
// What the simulator reaches outside its display state, and nothing more: the tone
// output, the event pump, the clock and, for the simulations that read the memory card,
// its sectors and the simulation of a command stored there.

#include "link/Bytes.h"
#include "link/Result.h"
#include "link/Services.h"
#include "sim/ToneGenerator.h"

#include <cstdint>
#include <span>

namespace q7 {

class SimHost {
  public:
    virtual ~SimHost() = default;
    virtual ToneGenerator& Tone() = 0;
    // Lets the window run (before a tune, which blocks while it plays).
    virtual void ProcessEvents() = 0;
    virtual Clock& GetClock() = 0;
    // One sector of the module's card: its 512 bytes, or fewer when the module stopped
    // short (a short read is a result: the bytes that came); a refusal fails with the
    // message to show, and a read that could ask no module (no port) fails with an
    // empty message.
    virtual Result<ByteString> ReadCardSector(std::uint32_t sector) = 0;
    // Draws a command stored on the card as if it had been sent with no port attached.
    virtual void SimulateStoredCommand(std::span<const Byte> command) = 0;
};

} // namespace q7
