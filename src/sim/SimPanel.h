#pragma once
// The simulated screen: a width x height raster of PC colours plus the drawing state
// the module keeps between commands.

#include "link/Bytes.h"
#include "link/Color.h"

#include <array>
#include <functional>
#include <vector>

namespace q7 {

class SimPanel {
  public:
    // Resizes the raster and fills it with black.
    void SetSize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Unclipped access for code that has checked its bounds; Pixel/SetPixel clip.
    PcColor At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    // One unsigned comparison an axis: a negative coordinate wraps beyond any width.
    bool Inside(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(m_height);
    }
    // Black outside the raster.
    PcColor Pixel(int x, int y) const { return Inside(x, y) ? At(x, y) : PcColor{}; }
    // The one clipped pixel write every shape is built on.
    void SetPixel(int x, int y, PcColor c) {
        if (Inside(x, y))
            m_pixels[static_cast<std::size_t>(y) * m_width + x] = c;
    }
    // The fast fill every box is built on: x1 <= x < x2, y1 <= y < y2, clipped to the
    // raster; an empty or reversed range fills nothing.
    void Fill(int x1, int y1, int x2, int y2, PcColor c) {
        // A short run of one row inside the raster (a magnified pixel of a glyph, the
        // end of a span) is written in place; the rest goes through the clipping fill.
        if (y2 == y1 + 1 && x1 >= 0 && y1 >= 0 && x1 < x2 && x2 - x1 <= 8 && x2 <= m_width &&
            y1 < m_height) {
            PcColor* at = m_pixels.data() + static_cast<std::size_t>(y1) * m_width + x1;
            for (int i = 0; i < x2 - x1; ++i)
                at[i] = c;
            return;
        }
        FillClipped(x1, y1, x2, y2, c);
    }
    void FillAll(PcColor c) { Fill(0, 0, m_width, m_height, c); }
    // Replaces the raster (an orientation turn); `pixels` must hold width x height.
    void Assign(int width, int height, std::vector<PcColor> pixels);
    const std::vector<PcColor>& Pixels() const { return m_pixels; }
    std::vector<PcColor>& MutablePixels() { return m_pixels; }

    // Drawing state, reset when a link opens.
    PcColor backColour{};
    int fontIndex = 2;
    bool opaqueText = false;
    bool solidPen = true;
    std::array<Byte, 256> userChars8{};
    std::array<Byte, 512> userChars16{};
    std::array<Byte, 512> userChars32{};

    void ResetDrawingState() {
        backColour = PcColor{};
        fontIndex = 2;
        opaqueText = false;
        solidPen = true;
    }

    // Fired after a change the screen should show (the window repaints on it).
    std::function<void()> changed;
    void Notify() {
        if (changed)
            changed();
    }

  private:
    void FillClipped(int x1, int y1, int x2, int y2, PcColor c);

    int m_width = 0;
    int m_height = 0;
    std::vector<PcColor> m_pixels;
};

} // namespace q7
