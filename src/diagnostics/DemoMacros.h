#pragma once
// The arithmetic and the directly built commands of the demonstration screens; the
// window's drawing operations do the panel work.

#include "commands/BuiltCommand.h"
#include "link/Bytes.h"
#include "link/Color.h"

#include <string_view>
#include <vector>

namespace q7 {

// Where a text of that font starts when centred in the band x .. x + width: the nominal
// character widths 5 (font 0), 8 (1 and 2), 12 (3), 1 (any other); rounds toward zero and
// may lie left of x for a text wider than the band.
int CentredTextX(std::string_view text, int x, int font, int width);

// The bar of "Chart" (height percent, 100 pixels) and "Chart L" (180 pixels, rounded
// down): its height and colour, lime from 50 pixels up, else red.
struct ChartBar {
    int height = 0;
    PcColor color;
};
ChartBar ChartBarOf(int percent, int fullHeight);

inline constexpr int kChartPercentDefault = 75;

// "Power off": power off, display off, erase.
std::vector<CommandBytes> PowerOffCommands();
// "Triangle, Rect, Circle" at offset (a, b), colours as sent. Each shape is refused, as its
// own panel would refuse it, when a coordinate does not fit the device class's fields.
std::vector<BuiltCommand> TriangleRectCircleCommands(int a, int b, int deviceClass);
// The four corner characters of "rRect using BM", black, group 0.
std::vector<CommandBytes> BitmapCornerCommands(int deviceClass);

} // namespace q7
