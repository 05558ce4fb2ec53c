/*
 * Judges a screen against a golden picture pixel by pixel and words the verdict. CompareScreens
 * walks an area that covers both pictures once, and that one pass paints the diff picture, counts
 * the differing pixels and grows their bounding box. DescribeDifference then turns the result,
 * with the same pictures and options, into one line of text. Nothing is kept between calls.
 */
#include "runner/ScreenCompare.h"

#include <algorithm>
#include <cstdlib>

namespace q7 {

namespace {

constexpr PcColor kDiffRed{255, 0, 0};
constexpr PcColor kMaskBlue{0, 0, 96};

// One channel over the tolerance is enough, and a difference equal to it still matches: with
// tolerance 8, 100 against 108 passes and 100 against 109 differs.
bool Differs(PcColor a, PcColor b, int tolerance) {
    return std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
           std::abs(a.b - b.b) > tolerance;
}

// The unchanged pixels stay recognisable but faint, so the red ones stand out.
PcColor Dimmed(PcColor c) {
    return PcColor{static_cast<std::uint8_t>(c.r / 4), static_cast<std::uint8_t>(c.g / 4),
                   static_cast<std::uint8_t>(c.b / 4)};
}

} // namespace

RgbImage ImageOfPanel(const SimPanel& panel) {
    return RgbImage{panel.Width(), panel.Height(), panel.Pixels()};
}

ScreenDifference CompareScreens(const RgbImage& actual, const RgbImage& golden,
                                const CompareOptions& options) {
    ScreenDifference d;
    d.sizeDiffers = actual.width != golden.width || actual.height != golden.height;
    const int width = std::max(actual.width, golden.width);
    const int height = std::max(actual.height, golden.height);
    d.diff.width = std::max(width, 0);
    d.diff.height = std::max(height, 0);
    d.diff.pixels.assign(static_cast<std::size_t>(d.diff.width) * d.diff.height, PcColor{});
    // The box starts inside out, so the first differing pixel sets all four sides.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inActual = x < actual.width && y < actual.height;
            const bool inGolden = x < golden.width && y < golden.height;
            const bool masked = std::any_of(options.masks.begin(), options.masks.end(),
                                            [&](const PixelRect& m) { return m.Contains(x, y); });
            PcColor& out = d.diff.At(x, y);
            // Masks are tested before the pictures are compared, so a masked pixel is neither
            // counted nor boxed, even where one picture has no pixel.
            if (masked) {
                out = kMaskBlue;
                continue;
            }
            // The bounds are tested first, so At is reached only for a pixel that lies in both
            // pictures.
            const bool differs = !inActual || !inGolden ||
                                 Differs(actual.At(x, y), golden.At(x, y), options.tolerance);
            if (!differs) {
                out = Dimmed(actual.At(x, y));
                continue;
            }
            out = kDiffRed;
            ++d.differing;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    // The maxima are inclusive, hence the + 1: columns 3 to 9 make a width of 7.
    if (d.differing > 0)
        d.box = PixelRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
    // A size difference fails even when masks cover every extra pixel.
    d.passed = !d.sizeDiffers && d.differing <= options.maxDiffPixels;
    return d;
}

std::string DescribeDifference(const ScreenDifference& difference, const RgbImage& actual,
                               const RgbImage& golden, const CompareOptions& options) {
    auto size = [](const RgbImage& image) {
        return std::to_string(image.width) + "x" + std::to_string(image.height);
    };
    std::string text;
    if (difference.sizeDiffers)
        text = "the screen is " + size(actual) + ", the golden " + size(golden) + "; ";
    text += std::to_string(difference.differing) +
            (difference.differing == 1 ? " pixel differs" : " pixels differ") + " (tolerance " +
            std::to_string(options.tolerance) + ", " + std::to_string(options.maxDiffPixels) +
            " allowed)";
    if (!difference.box.Empty()) {
        const PixelRect& b = difference.box;
        text += ", within x " + std::to_string(b.x) + ".." + std::to_string(b.x + b.width - 1) +
                ", y " + std::to_string(b.y) + ".." + std::to_string(b.y + b.height - 1);
    }
    return text;
}

} // namespace q7
