#include "diagnostics/DemoMacros.h"

#include "commands/GeneralCommands.h"
#include "commands/GraphicsCommands.h"
#include "commands/NamedColors.h"

#include <algorithm>

namespace q7 {

int CentredTextX(std::string_view text, int x, int font, int width) {
    int charWidth = 1;
    switch (font) {
    case 0:
        charWidth = 5;
        break;
    case 1:
    case 2:
        charWidth = 8;
        break;
    case 3:
        charWidth = 12;
        break;
    default:
        break;
    }
    return x + (width - static_cast<int>(text.size()) * charWidth) / 2;
}

ChartBar ChartBarOf(int percent, int fullHeight) {
    const int p = std::clamp(percent, 0, 100);
    const int v = fullHeight * p / 100;
    return {v, v >= 50 ? PcColor{0x00, 0xFF, 0x00} : PcColor{0xFF, 0x00, 0x00}};
}

std::vector<CommandBytes> PowerOffCommands() {
    return {{'Y', 3, 0}, {'Y', 1, 0}, BuildErase()};
}

std::vector<BuiltCommand> TriangleRectCircleCommands(int a, int b, int deviceClass) {
    // The colours are module words; they convert to PC colours and back unchanged.
    const CirclePanel circle{a + 7, b + 10, 6, Rgb565ToColor(0x0F00)};
    const TrianglePanel triangle{
        {a + 20, b + 15}, {a + 32, b + 8}, {a + 22, b}, Rgb565ToColor(0xF81F)};
    const RectanglePanel rect{{a + 37, b}, {a + 52, b + 5}, Rgb565ToColor(0x0FFF)};
    return {BuildChecked(&BuildCircle, circle, deviceClass),
            BuildChecked(&BuildTriangle, triangle, deviceClass),
            BuildChecked(&BuildRectangle, rect, deviceClass)};
}

std::vector<CommandBytes> BitmapCornerCommands(int deviceClass) {
    const PcColor black{};
    return {BuildDrawChar({0, 2, {0, 0}, black}, deviceClass),
            BuildDrawChar({0, 3, {232, 0}, black}, deviceClass),
            BuildDrawChar({0, 4, {0, 63}, black}, deviceClass),
            BuildDrawChar({0, 5, {232, 63}, black}, deviceClass)};
}

} // namespace q7
