#include "DemoScript.h"

#include "commands/GeneralCommands.h"
#include "commands/GraphicsCommands.h"
#include "commands/TextCommands.h"

namespace q7 {

// Everything is sized for the default 128 x 128 panel (device class 0: one-byte
// coordinates), which No Display mode opens with on a fresh build.
ByteString DemoScriptCommands() {
    constexpr int cls = 0;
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
    add(BuildRectangle({{0, 0}, {128, 18}, sky}, cls));
    add(BuildOpacity(TextOpacity::Transparent));
    add(BuildUnformattedString({5, 5, 1, true, navy, 1, 1, "Q7 Trellon"}, cls));

    // A sun with a ring, a hill of triangles and a pond (the ellipse command is not
    // offered on the small panels, so the pond is a circle).
    add(BuildCircle({100, 42, 12, sun}, cls));
    add(BuildPenStyle(PenStyle::Empty));
    add(BuildCircle({100, 42, 16, sun}, cls));
    add(BuildPenStyle(PenStyle::Solid));
    add(BuildTriangle({{4, 84}, {30, 40}, {56, 84}, mint}, cls));
    add(BuildTriangle({{36, 84}, {58, 52}, {80, 84}, {40, 170, 120}}, cls));
    add(BuildCircle({100, 80, 9, {40, 110, 200}}, cls));

    // A star-like polygon outline and a fan of lines.
    PolygonPanel star;
    star.vertexCount = 6;
    star.vertices = {{{14, 24}, {22, 28}, {30, 24}, {26, 32}, {30, 40}, {14, 36}, {0, 0}}};
    star.color = lilac;
    add(BuildPolygon(star, cls));
    for (int i = 0; i <= 6; ++i)
        add(BuildLine({{64, 127}, {4 + i * 20, 90}, i % 2 ? coral : sun}, cls));

    // Text in fonts 0 and 2 (the title is in font 1) and a button.
    add(BuildOpacity(TextOpacity::Opaque));
    add(BuildUnformattedString({4, 100, 0, true, white, 1, 1, "shapes & fonts"}, cls));
    add(BuildOpacity(TextOpacity::Transparent));
    add(BuildUnformattedString({4, 110, 2, false, coral, 1, 1, "8x12"}, cls));
    TextButtonPanel button;
    button.state = ButtonState::Up;
    button.x = 70;
    button.y = 106;
    button.buttonColor = sky;
    button.textColor = navy;
    button.caption = "Demo";
    add(BuildTextButton(button, cls));
    for (int i = 0; i < 8; ++i)
        add(BuildPutPixel({{120 + (i % 4) * 2, 100 + (i / 4) * 2}, white}, cls));
    return s;
}

} // namespace q7
