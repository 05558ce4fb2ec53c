#pragma once
// The simulator's host in the tool and the runner: the tone output it was given, and the
// engine's pump and clock. Stored commands are simulated through the engine with the port
// detached, so the engine's simulator hook is the one that draws them.

#include "link/Engine.h"
#include "sim/SimHost.h"

#include <functional>

namespace q7 {

class EngineSimHost : public SimHost {
  public:
    EngineSimHost(Engine& engine, ToneGenerator& tone) : m_engine(engine), m_tone(tone) {}

    ToneGenerator& Tone() override { return m_tone; }
    void ProcessEvents() override { m_engine.ProcessEvents(); }
    Clock& GetClock() override { return m_engine.GetClock(); }
    // Set by the card layer, which knows the sector read command; until then every read
    // fails and the card-backed simulations draw nothing.
    std::function<Result<ByteString>(std::uint32_t sector)> sectorReader;
    Result<ByteString> ReadCardSector(std::uint32_t sector) override {
        if (!sectorReader)
            return Fail("The card's sectors cannot be read here");
        return sectorReader(sector);
    }
    void SimulateStoredCommand(std::span<const Byte> command) override {
        m_engine.SimulateDetached(CommandBytes(command.begin(), command.end()));
    }

  private:
    Engine& m_engine;
    ToneGenerator& m_tone;
};

} // namespace q7
