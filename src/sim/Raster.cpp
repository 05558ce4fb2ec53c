#include "sim/Raster.h"

#include <cstddef>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace q7 {

namespace {

// 128-bit products keep the ellipse test exact for any box a two-byte coordinate
// can describe.
__extension__ typedef __int128 Wide;

std::int64_t FloorDiv2(std::int64_t a) {
    return a >= 0 ? a / 2 : -((-a + 1) / 2);
}

std::int64_t CeilDiv2(std::int64_t a) {
    return -FloorDiv2(-a);
}

std::int64_t ISqrt(std::int64_t v) {
    if (v <= 0)
        return 0;
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

struct Span {
    std::int64_t l = 1;
    std::int64_t r = 0; // l > r: empty
    bool Empty() const { return l > r; }
};

struct Box {
    std::int64_t x1, y1, x2, y2;
};

Box Normalised(int x1, int y1, int x2, int y2) {
    return Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The pixels of the rows whose centres lie inside the ellipse inscribed in the box,
// asked for row after row. In half pixels from the centre a row's pixels satisfy
// dx^2 h^2 + dy^2 w^2 <= w^2 h^2, so its half width m is the largest with
// m^2 h^2 <= w^2 (h^2 - dy^2). Between neighbouring rows m moves by little: it is
// walked from the last row's value instead of taking a division and a square root
// per row.
template <typename T> class EllipseRows {
  public:
    explicit EllipseRows(const Box& b) : m_b(b), m_w(b.x2 - b.x1), m_h(b.y2 - b.y1) {}

    Span Row(std::int64_t py) {
        const std::int64_t dy = 2 * py + 1 - (m_b.y1 + m_b.y2);
        if (m_w <= 0 || m_h <= 0 || std::llabs(dy) >= m_h)
            return {};
        const T hh = static_cast<T>(m_h) * m_h;
        const T limit = static_cast<T>(m_w) * m_w * (hh - static_cast<T>(dy) * dy);
        if (m_m < 0) // the first row: from the square root
            m_m = ISqrt(static_cast<std::int64_t>(limit / hh));
        while (static_cast<T>(m_m + 1) * (m_m + 1) * hh <= limit)
            ++m_m;
        while (m_m > 0 && static_cast<T>(m_m) * m_m * hh > limit)
            --m_m;
        const std::int64_t s = m_b.x1 + m_b.x2;
        return Span{CeilDiv2(s - 1 - m_m), FloorDiv2(s - 1 + m_m)};
    }

  private:
    Box m_b;
    std::int64_t m_w;
    std::int64_t m_h;
    std::int64_t m_m = -1;
};

// Inlined: an outline row is two short spans, and the call cost more than the pixels.
[[gnu::always_inline]] inline void FillSpan(SimPanel& panel, std::int64_t y, std::int64_t l,
                                            std::int64_t r, PcColor c) {
    if (l > r || y < 0 || y >= panel.Height())
        return;
    l = std::max<std::int64_t>(l, -1);
    r = std::min<std::int64_t>(r, panel.Width());
    panel.Fill(static_cast<int>(l), static_cast<int>(y), static_cast<int>(r + 1),
               static_cast<int>(y + 1), c);
}

template <typename T>
void EllipseIn(SimPanel& panel, const Box& b, PcColor outline, const PcColor* fill) {
    const std::int64_t top = std::max<std::int64_t>(b.y1, 0);
    const std::int64_t bottom = std::min<std::int64_t>(b.y2, panel.Height());
    // Each row is worked out once and seen three times: as the row above, the row
    // itself and the row below.
    EllipseRows<T> rows(b);
    Span above = rows.Row(top - 1);
    Span s = rows.Row(top);
    for (std::int64_t py = top; py < bottom; ++py) {
        const Span below = rows.Row(py + 1);
        if (!s.Empty()) {
            // Interior: not at either end of the row and with both vertical neighbours
            // inside.
            std::int64_t il = 1;
            std::int64_t ir = 0;
            if (!above.Empty() && !below.Empty()) {
                il = std::max({s.l + 1, above.l, below.l});
                ir = std::min({s.r - 1, above.r, below.r});
            }
            if (il > ir) {
                FillSpan(panel, py, s.l, s.r, outline);
            } else {
                FillSpan(panel, py, s.l, il - 1, outline);
                FillSpan(panel, py, ir + 1, s.r, outline);
                if (fill)
                    FillSpan(panel, py, il, ir, *fill);
            }
        }
        above = s;
        s = below;
    }
}

void Ellipse(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor outline,
             const PcColor* fill) {
    const Box b = Normalised(x1, y1, x2, y2);
    if (b.x2 <= b.x1 || b.y2 <= b.y1)
        return;
    // A box of the screen's size keeps every product below 2^62: 64 bits do. Any box a
    // two-byte coordinate can describe fits 128 bits.
    if (b.x2 - b.x1 < (1 << 15) && b.y2 - b.y1 < (1 << 15))
        EllipseIn<std::int64_t>(panel, b, outline, fill);
    else
        EllipseIn<Wide>(panel, b, outline, fill);
}

} // namespace

PcColor GetPixel(const SimPanel& panel, int x, int y) {
    return panel.Pixel(x, y);
}

void DrawLine(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor colour) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1;
    const int sy = y2 >= y1 ? 1 : -1;
    int x = x1;
    int y = y1;
    if (panel.Inside(x1, y1) && panel.Inside(x2, y2)) {
        // Both ends on the raster: so is every point between them, and the steps are plain
        // pointer moves.
        PcColor* at =
            panel.MutablePixels().data() + static_cast<std::ptrdiff_t>(y1) * panel.Width() + x1;
        const std::ptrdiff_t stepX = sx;
        const std::ptrdiff_t stepY = static_cast<std::ptrdiff_t>(sy) * panel.Width();
        const std::ptrdiff_t major = dx >= dy ? stepX : stepY;
        const std::ptrdiff_t minor = dx >= dy ? stepY : stepX;
        const int steps = dx >= dy ? dx : dy;
        const int other = dx >= dy ? dy : dx;
        int err = steps / 2;
        for (int i = 0; i < steps; ++i) {
            *at = colour;
            at += major;
            err -= other;
            if (err < 0) {
                at += minor;
                err += steps;
            }
        }
        return;
    }
    if (dx >= dy) {
        int err = dx / 2;
        for (int i = 0; i < dx; ++i) {
            panel.SetPixel(x, y, colour);
            x += sx;
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        }
    } else {
        int err = dy / 2;
        for (int i = 0; i < dy; ++i) {
            panel.SetPixel(x, y, colour);
            y += sy;
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
    }
}

void FillBox(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor colour) {
    const Box b = Normalised(x1, y1, x2, y2);
    panel.Fill(static_cast<int>(b.x1), static_cast<int>(b.y1), static_cast<int>(b.x2),
               static_cast<int>(b.y2), colour);
}

void FrameBox(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor colour) {
    const Box b = Normalised(x1, y1, x2, y2);
    if (b.x2 <= b.x1 || b.y2 <= b.y1)
        return;
    const int l = static_cast<int>(b.x1);
    const int t = static_cast<int>(b.y1);
    const int r = static_cast<int>(b.x2);
    const int bo = static_cast<int>(b.y2);
    panel.Fill(l, t, r, t + 1, colour);
    panel.Fill(l, bo - 1, r, bo, colour);
    // The two sides in one pass down the rows; a side off the raster is skipped.
    const int w = panel.Width();
    const bool left = l >= 0 && l < w;
    const bool right = r - 1 != l && r - 1 >= 0 && r - 1 < w;
    const int first = std::max(t, 0);
    const int last = std::min(bo, panel.Height());
    PcColor* row = panel.MutablePixels().data() + static_cast<std::ptrdiff_t>(first) * w;
    for (int y = first; y < last; ++y, row += w) {
        if (left)
            row[l] = colour;
        if (right)
            row[r - 1] = colour;
    }
}

void DrawEllipse(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor outline, PcColor fill) {
    Ellipse(panel, x1, y1, x2, y2, outline, &fill);
}

void DrawEllipseOutline(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor colour) {
    Ellipse(panel, x1, y1, x2, y2, colour, nullptr);
}

void DrawPolyline(SimPanel& panel, std::span<const Point> points, PcColor colour) {
    for (std::size_t i = 1; i < points.size(); ++i)
        DrawLine(panel, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour);
}

void FillPolygon(SimPanel& panel, std::span<const Point> vertices, PcColor colour) {
    if (vertices.empty())
        return;
    int minY = vertices[0].y;
    int maxY = vertices[0].y;
    for (const Point& p : vertices) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int top = std::max(minY, 0);
    const int bottom = std::min(maxY, panel.Height() - 1);
    std::vector<double> crossings;
    for (int py = top; py <= bottom; ++py) {
        crossings.clear();
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            Point a = vertices[i];
            Point b = vertices[(i + 1) % vertices.size()];
            if (a.y == b.y)
                continue;
            if (a.y > b.y)
                std::swap(a, b);
            if (py < a.y || py >= b.y)
                continue;
            crossings.push_back(a.x + static_cast<double>(py - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            FillSpan(panel, py, static_cast<std::int64_t>(std::ceil(crossings[i])),
                     static_cast<std::int64_t>(std::floor(crossings[i + 1])), colour);
    }
    std::vector<Point> closed(vertices.begin(), vertices.end());
    closed.push_back(vertices[0]);
    DrawPolyline(panel, closed, colour);
}

void CopyBlock(SimPanel& panel, int xs, int ys, int xd, int yd, int w, int h) {
    // Iterations whose destination is off the raster write nothing; skipping them
    // keeps the order (and so the smearing) of the rest.
    const int r0 = std::max(0, -yd);
    const int r1 = std::min(h, panel.Height() - yd);
    const int c0 = std::max(0, -xd);
    const int c1 = std::min(w, panel.Width() - xd);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            panel.SetPixel(xd + c, yd + r, panel.Pixel(xs + c, ys + r));
}

void DrawButtonFrame(SimPanel& panel, bool up, int x1, int y1, int x2, int y2, PcColor colour) {
    FillBox(panel, x1, y1, x2, y2, colour);
    const PcColor light{static_cast<std::uint8_t>(colour.r | 0xF0),
                        static_cast<std::uint8_t>(colour.g | 0xF0),
                        static_cast<std::uint8_t>(colour.b | 0xF0)};
    const PcColor dark{static_cast<std::uint8_t>(colour.r & 0x0F),
                       static_cast<std::uint8_t>(colour.g & 0x0F),
                       static_cast<std::uint8_t>(colour.b & 0x0F)};
    const PcColor topLeft = up ? light : dark;
    const PcColor bottomRight = up ? dark : light;
    DrawLine(panel, x1, y1, x2, y1, topLeft);
    DrawLine(panel, x1, y1, x1, y2, topLeft);
    DrawLine(panel, x1, y2, x2, y2, bottomRight);
    DrawLine(panel, x2, y1, x2, y2, bottomRight);
}

} // namespace q7
