#pragma once
// The simulations that draw from the module's card: "@I" (a screen block), "@V" and "@M"
// (video frames over one block) and "@O" (a command stored on the card, drawn as if sent
// with no port). The sectors come through the simulator's host; without a port nothing
// can be read and nothing is drawn.

#include "card/ScreenTransfers.h"
#include "link/Engine.h"
#include "link/LinkState.h"
#include "protocol/ParamCursor.h"
#include "sim/SimHost.h"
#include "sim/SimPanel.h"

#include <cstddef>
#include <functional>
#include <span>

namespace q7 {

// The longest stored object that is measured and drawn: past it the length is garbage.
inline constexpr std::size_t kMaxDisplayObjectBytes = std::size_t{1} << 20;

using CardSimulationFunction =
    std::function<void(std::span<const Byte> command, ParamCursor& cursor, SimHost& host)>;

// For CommandSimulator::cardSimulation: decodes the long layouts ("V2 Images" off; the
// short ones end before their fields are read and draw nothing) and paints on panel.
// A refused or short sector is reported once; `stop` ends a long read quietly.
CardSimulationFunction MakeCardSimulation(SimPanel& panel, const LinkState& link, Report report,
                                          std::function<bool()> stop = {});

// For EngineSimHost::sectorReader: the engine's sector reader, neither logged nor
// recorded; a short sector comes back with the bytes that came, a refusal fails with
// its message, no port fails with an empty one.
inline std::function<Result<ByteString>(std::uint32_t)> MakeCardSectorReader(Engine& engine) {
    return EngineSectorSource(engine);
}

// The stored command at byte offset `offset` of `buffer`, measured as the module cuts
// it; what may be drawn of it (see the .cpp) or nothing.
struct StoredObject {
    enum class Kind { Ok, NeedMore, NotDrawn } kind = Kind::NotDrawn;
    std::size_t length = 0;
};
StoredObject MeasureStoredObject(std::span<const Byte> buffer, std::size_t offset, int deviceClass);

} // namespace q7
