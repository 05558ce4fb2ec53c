#pragma once
// A parsed ROM image (".Q7Rom"): the module's fonts and, in No Display mode, its
// display parameters. Fields of the file are little-endian.

#include "link/Bytes.h"

#include <array>
#include <string>
#include <vector>

namespace q7 {

struct RomFont {
    int charCount = 0;
    int firstChar = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int bytesPerRow = 0;        // ceil(cellWidth / 8)
    std::vector<Byte> glyphs;   // cellHeight x bytesPerRow per character, MSB = leftmost pixel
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

} // namespace q7
