#pragma once
// A parsed ROM image (".Q7Rom"): the module's fonts and, in No Display mode, its
// display parameters. Fields of the file are little-endian.

#include "link/Bytes.h"
#include "link/Result.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

struct RomFont {
    int charCount = 0;
    int firstChar = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int bytesPerRow = 0;           // ceil(cellWidth / 8)
    std::vector<Byte> glyphs;      // cellHeight x bytesPerRow per character, MSB = leftmost pixel
    std::array<int, 256> widths{}; // proportional width by character index
};

struct RomImage {
    bool isLoaded = false;
    bool large = false;
    int fontCount = 0;
    std::array<RomFont, 16> fonts{};
    int deviceType = 9;
    Byte hResCode = 0;
    Byte vResCode = 0;
    std::string deviceText;
    std::string xResText;
    std::string yResText;
    int initialOrientation = 250;
};

// At most this many bytes of a file are used; exactly this many select the large layout.
inline constexpr std::size_t kRomLargeSize = 15360;
// Every field of the small layout lies in the first 6144 bytes.
inline constexpr std::size_t kRomSmallSize = 6144;

// The bundled images lie in this folder below the data folder (DataFolder: the tool
// folder, or share/q7trellon/ of an installed copy); the tool opens No Display with the
// first of them until the user picks another.
inline constexpr std::string_view kBundledRomFolder = "Disp/H/";
inline constexpr std::string_view kDefaultRomName = "Dv-128-K1.Q7Rom";
// DataFolder(toolFolder) + kBundledRomFolder + romName. Empty for an empty romName.
std::string BundledRomPath(const std::string& toolFolder, std::string_view romName);

inline constexpr std::string_view kRomNotFound = "Q7Rom file not found, cannot simulate a device";

// What a parse or a load produced. On refusal `image` is the default image and
// `problem` says why the bytes are not a usable ROM (for the log; the user sees
// kRomNotFound).
struct RomParse {
    bool ok = false;
    RomImage image;
    std::string problem;
};

// Parses the first bytes of a ROM file (callers pass at most kRomLargeSize bytes;
// more are ignored). Refuses a small image shorter than kRomSmallSize, more than 16
// fonts, and a font whose glyphs or width table lie outside the bytes. Never reads
// past the span.
RomParse ParseRomImage(std::span<const Byte> bytes);

// Reads up to kRomLargeSize bytes of the file at `path` into `rom` and returns the
// entries of the font selectors ("0 - 5x7", as FontSelectorEntries). Before anything
// else the identification fields are cleared (not loaded, codes 0, device type 9,
// texts empty); a file that cannot be opened or is not usable leaves them so, keeps the
// previous fonts and fails with the reason ("Cannot open <path>: ...", "<path>: ...").
// The window logs the reason, shows kRomNotFound and switches "Simulate commands on
// PC" off.
Result<std::vector<std::string>> load_Rom(const std::string& path, RomImage& rom);

// "0 - 5x7", one entry per font in font order.
std::vector<std::string> FontSelectorEntries(const RomImage& rom);

} // namespace q7
