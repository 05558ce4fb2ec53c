#pragma once
// The raster primitives of the simulated panel. Every shape is made of
// SimPanel::SetPixel (one clipped write) and SimPanel::Fill (a clipped half-open
// box); nothing outside 0 <= x < width, 0 <= y < height is ever written.
//
// Boxes are half-open: x1 <= x < x2, y1 <= y < y2. A box given with its second corner
// left of or above the first is taken with its corners swapped (still half-open at
// the larger coordinate), so a rectangle drawn "backwards" covers the same pixels.
//
// Ellipses are inscribed in their box: a pixel belongs to the ellipse when its centre
// (x + 1/2, y + 1/2) lies inside or on the ellipse whose axes span the box edges.
// The outline is the ellipse's pixels that have a left, right, upper or lower
// neighbour outside it (an 8-connected ring one pixel wide); the rest is the interior.
//
// Polygons are filled by the even-odd rule on the scanlines through the pixel rows
// (an edge covers the rows from its upper end up to, not including, its lower end;
// horizontal edges cover none), pixels between each pair of crossings inclusive, and
// then outlined with lines, so every vertex and edge pixel is in the colour.

#include "link/Color.h"
#include "link/Point.h"
#include "sim/SimPanel.h"

#include <span>

namespace q7 {

inline void PutPixel(SimPanel& panel, int x, int y, PcColor colour) {
    panel.SetPixel(x, y, colour);
}
// Black outside the raster.
PcColor GetPixel(const SimPanel& panel, int x, int y);

// From (x1, y1) towards (x2, y2), one pixel per step along the major axis; the end
// point is not drawn, so equal points draw nothing.
void DrawLine(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor colour);
void FillBox(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor colour);
// Rows y1 and y2 - 1, columns x1 and x2 - 1 of the same box.
void FrameBox(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor colour);
void DrawEllipse(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor outline, PcColor fill);
// The outline only; interior pixels keep their colour.
void DrawEllipseOutline(SimPanel& panel, int x1, int y1, int x2, int y2, PcColor colour);
void FillPolygon(SimPanel& panel, std::span<const Point> vertices, PcColor colour);
// DrawLine from each point to the next; only the very last point is not drawn.
void DrawPolyline(SimPanel& panel, std::span<const Point> points, PcColor colour);
// Row by row, each row left to right, one pixel at a time from the live raster: an
// overlapping destination below or right of the source smears. Source pixels outside
// the raster read as black; destination pixels outside it are skipped.
void CopyBlock(SimPanel& panel, int xs, int ys, int xd, int yd, int w, int h);
// Face filled in x1..x2-1 x y1..y2-1, light (channel | 0xF0) and dark (channel & 0x0F)
// edges; the bottom and right edges lie on row y2 and column x2, the corner
// (x2, y2) is left alone.
void DrawButtonFrame(SimPanel& panel, bool up, int x1, int y1, int x2, int y2, PcColor colour);

} // namespace q7
