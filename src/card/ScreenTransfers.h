#pragma once
// Screens in card sectors: painting a block of the simulated panel from consecutive
// sectors (16-bit pixels, high byte first, row by row, 256 to a sector), and the two
// screen copies between the simulated panel and the module.

#include "commands/BuiltCommand.h"
#include "link/Engine.h"
#include "link/Result.h"
#include "sim/SimPanel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace q7 {

inline constexpr std::string_view kScreenSectorNak =
    "<Nak> returned from read Sector, is the uSD card ok?";
inline constexpr std::string_view kCopyScreenToCardFailed =
    "Copy screen to memory card failed. Is there a uSD card installed?";

// One card sector for the painters: the bytes that came (512, or fewer for a short
// sector), or a failure whose message is shown (a refusal) or, when empty, means no
// module could be asked (nothing to say, nothing drawn).
using SectorSource = std::function<Result<ByteString>(std::uint32_t sector)>;
using Report = std::function<void(std::string_view message)>;

// The engine's sector reader, neither logged nor recorded.
SectorSource EngineSectorSource(Engine& engine);
// The text shown for a sector that stopped short.
std::string ShortSectorText(std::uint32_t sector, std::size_t bytes);

// A w x h block at (x, y) shown `frames` times over from the sectors from `first` on.
struct SectorBlock {
    int x = 0, y = 0, w = 0, h = 0;
    std::int64_t frames = 1;
    std::uint32_t first = 0;
};

// Paints the block sector by sector; between sectors `between` runs (events) and
// `stop` may end it quietly. A refused or short sector stops after the whole words
// that came, with one report. Returns true when the block was completed.
bool PaintSectors(const SectorSource& source, SimPanel& panel, const SectorBlock& block,
                  const std::function<void()>& between, const std::function<bool()>& stop,
                  const Report& report);

// sectscrn: the block from the engine's sectors, events processed between sectors.
bool ReadSectorsToScreen(Engine& engine, SimPanel& panel, int x, int y, std::uint32_t first, int w,
                         int h, const Report& report);

// Sectors a w x h x frames block fills, rounded up.
std::int64_t SectorsFor(std::int64_t w, std::int64_t h, std::int64_t frames = 1);

// "Copy Screen to Display": the whole simulated panel as one "I" command at (0, 0);
// refused when its size does not fit the device class's fields.
BuiltCommand BuildScreenImage(const SimPanel& panel, int deviceClass);

// "Copy Display to Screen": the module copies its screen to the sectors from
// startSector ("@C"), which are then painted on the simulated panel. Refused with a
// report when the size does not fit the fields or the sectors would run past the last
// three-byte address.
bool CopyDisplayToScreen(Engine& engine, SimPanel& panel, std::int64_t startSector,
                         const Report& report);

} // namespace q7
