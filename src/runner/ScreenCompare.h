#pragma once
// Compares a screen with a golden picture of it: per-channel tolerance, a number of
// pixels allowed to differ, masked areas that never count, and a picture of where the
// two differ.

#include "runner/RgbImage.h"
#include "sim/SimPanel.h"

#include <string>
#include <vector>

namespace q7 {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(int px, int py) const {
        return px >= x && py >= y && px - x < width && py - y < height;
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct CompareOptions {
    int tolerance = 0;           // per channel, 0 to 255: a larger difference counts
    long long maxDiffPixels = 0; // this many differing pixels still pass
    std::vector<PixelRect> masks;
};

struct ScreenDifference {
    bool sizeDiffers = false;
    long long differing = 0; // pixels outside the masks that differ beyond the tolerance
    PixelRect box;           // the bounding box of those pixels, empty when none differ
    // The actual screen dimmed, differing pixels red and masked ones dark blue; as large
    // as both pictures together when their sizes differ.
    RgbImage diff;
    bool passed = false;
};

RgbImage ImageOfPanel(const SimPanel& panel);

// A golden of another size never passes: every pixel that lies in only one of the two
// pictures counts as differing.
ScreenDifference CompareScreens(const RgbImage& actual, const RgbImage& golden,
                                const CompareOptions& options);

// "12 pixels differ (tolerance 0, 0 allowed), within x 3..9, y 4..5" and the like.
std::string DescribeDifference(const ScreenDifference& difference, const RgbImage& actual,
                               const RgbImage& golden, const CompareOptions& options);

} // namespace q7
