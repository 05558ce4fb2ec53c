#pragma once
// A picture of a panel as Python holds it: width x height pixels, three bytes each (red,
// green, blue), rows top down. PNG files through Qt's reader and writer; the comparison
// of a screen with a golden picture.

#include "link/Bytes.h"
#include "link/Result.h"
#include "sim/SimPanel.h"

#include <string>
#include <vector>

namespace q7 {

struct ScreenImage {
    int width = 0;
    int height = 0;
    ByteString rgb; // width * height * 3

    static ScreenImage FromPanel(const SimPanel& panel);
    void ToPanel(SimPanel& panel) const;
};

// Written whole or not at all, as every file of the tool.
Status SavePng(const std::string& path, const ScreenImage& image);
Status SaveBmp(const std::string& path, const ScreenImage& image);
Result<ScreenImage> LoadPicture(const std::string& path);

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct ScreenDiff {
    bool sizeDiffers = false;
    long differing = 0; // pixels outside the masks with a channel off by more than tolerance
    ScreenRect box;     // bounding box of those pixels
    ScreenImage diff;   // red where they differ, the actual screen dimmed elsewhere
};

// tolerance: the largest difference of one channel that still counts as equal.
ScreenDiff CompareScreens(const ScreenImage& actual, const ScreenImage& golden, int tolerance,
                          const std::vector<ScreenRect>& masks);

} // namespace q7
