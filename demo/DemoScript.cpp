#include "DemoScript.h"

#include "commands/GeneralCommands.h"
#include "commands/GraphicsCommands.h"
#include "commands/TextCommands.h"

namespace q7 {

// Everything is laid out for the default 128 x 128 panel (device class 0: one-byte
// coordinates), which No Display mode opens with on a fresh build. The larger panels
// get the same picture spread by 15/8, which keeps y within a byte (class 2 sends y as
// one) and x within 240; text keeps its size.
ByteString DemoScriptCommands(int deviceClass) {
    const int cls = deviceClass;
    const auto at = [cls](int v) { return cls == 0 ? v : v * 15 / 8; };
    constexpr PcColor navy{0, 24, 64};
    constexpr PcColor sky{90, 170, 255};
    constexpr PcColor sun{255, 200, 40};
    constexpr PcColor coral{255, 110, 90};
    constexpr PcColor mint{80, 220, 160};
    constexpr PcColor lilac{190, 140, 255};
    constexpr PcColor white{255, 255, 255};

    ByteString s;
    auto add = [&s](const CommandBytes& c) { Append(s, c); };

    add(BuildBackground(navy));
    add(BuildErase());
    add(BuildPenStyle(PenStyle::Solid));

    // Title bar.
    add(BuildRectangle({{0, 0}, {at(128), at(18)}, sky}, cls));
    add(BuildOpacity(TextOpacity::Transparent));
    add(BuildUnformattedString({at(5), at(5), 1, true, navy, 1, 1, "Q7 Trellon"}, cls));

    // A sun with a ring, a hill of triangles and a pond (the ellipse command is not
    // offered on the small panels, so the pond is a circle).
    add(BuildCircle({at(100), at(42), at(12), sun}, cls));
    add(BuildPenStyle(PenStyle::Empty));
    add(BuildCircle({at(100), at(42), at(16), sun}, cls));
    add(BuildPenStyle(PenStyle::Solid));
    add(BuildTriangle({{at(4), at(84)}, {at(30), at(40)}, {at(56), at(84)}, mint}, cls));
    add(BuildTriangle({{at(36), at(84)}, {at(58), at(52)}, {at(80), at(84)}, {40, 170, 120}}, cls));
    add(BuildCircle({at(100), at(80), at(9), {40, 110, 200}}, cls));

    // A star-like polygon outline and a fan of lines.
    PolygonPanel star;
    star.vertexCount = 6;
    star.vertices = {{{14, 24}, {22, 28}, {30, 24}, {26, 32}, {30, 40}, {14, 36}, {0, 0}}};
    for (auto& vertex : star.vertices)
        vertex = {at(vertex.x), at(vertex.y)};
    star.color = lilac;
    add(BuildPolygon(star, cls));
    for (int i = 0; i <= 6; ++i)
        add(BuildLine({{at(64), at(127)}, {at(4 + i * 20), at(90)}, i % 2 ? coral : sun}, cls));

    // Text in fonts 0 and 2 (the title is in font 1) and a button.
    add(BuildOpacity(TextOpacity::Opaque));
    add(BuildUnformattedString({at(4), at(100), 0, true, white, 1, 1, "shapes & fonts"}, cls));
    add(BuildOpacity(TextOpacity::Transparent));
    add(BuildUnformattedString({at(4), at(110), 2, false, coral, 1, 1, "8x12"}, cls));
    TextButtonPanel button;
    button.state = ButtonState::Up;
    button.x = at(70);
    button.y = at(106);
    button.buttonColor = sky;
    button.textColor = navy;
    button.caption = "Demo";
    add(BuildTextButton(button, cls));
    for (int i = 0; i < 8; ++i)
        add(BuildPutPixel({{at(120) + (i % 4) * 2, at(100) + (i / 4) * 2}, white}, cls));
    return s;
}

} // namespace q7
