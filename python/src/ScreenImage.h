#pragma once
// A picture of a panel as Python holds it: width x height pixels, three bytes each (red,
// green, blue), rows top down, so that a buffer view of it is what numpy expects. The
// comparison with a golden picture is the runner's, on its RgbImage.

#include "link/Bytes.h"
#include "link/Result.h"
#include "runner/RgbImage.h"
#include "sim/SimPanel.h"

#include <string>
#include <vector>

namespace q7 {

struct ScreenImage {
    int width = 0;
    int height = 0;
    ByteString rgb; // width * height * 3

    static ScreenImage FromPanel(const SimPanel& panel);
    static ScreenImage FromRgb(const RgbImage& image);
    RgbImage ToRgb() const;
    void ToPanel(SimPanel& panel) const;
};

// Written whole or not at all, as every file of the tool.
Status SavePng(const std::string& path, const ScreenImage& image);
Status SaveBmp(const std::string& path, const ScreenImage& image);
// Any picture Qt reads (PNG and BMP above all), as a screen.
Result<ScreenImage> LoadPicture(const std::string& path);

} // namespace q7
