#pragma once
// The simulator's host for tests: tones are recorded, events go to the world's pump,
// card sectors come from a map (missing ones fail), stored commands are kept.

#include "q7test/Fakes.h"
#include "sim/SimHost.h"
#include "sim/ToneGenerator.h"

#include <map>
#include <vector>

namespace q7test {

class FakeSimHost : public q7::SimHost {
  public:
    explicit FakeSimHost(FakeWorld& world) : m_world(world) {}

    q7::RecordingTone tone;
    std::map<std::uint32_t, ByteString> sectors;
    std::vector<ByteString> storedCommands;

    q7::ToneGenerator& Tone() override { return tone; }
    void ProcessEvents() override { m_world.pump.ProcessEvents(); }
    q7::Clock& GetClock() override { return m_world.clock; }
    q7::Result<ByteString> ReadCardSector(std::uint32_t sector) override {
        const auto it = sectors.find(sector);
        if (it == sectors.end())
            return q7::Fail("no sector " + std::to_string(sector));
        return it->second;
    }
    void SimulateStoredCommand(std::span<const Byte> command) override {
        storedCommands.emplace_back(command.begin(), command.end());
    }

  private:
    FakeWorld& m_world;
};

} // namespace q7test
