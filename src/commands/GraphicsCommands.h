#pragma once
// The drawing commands: circle, triangle, line, rectangle, ellipse, polygon, pixels,
// block copy, pen style and the bitmapped characters. Coordinates take one byte or a
// word by device class (EncodeX / EncodeY). A panel's CheckFields refuses values that
// its module's fields cannot carry, naming the field by its caption; BuildChecked
// (BuiltCommand.h) runs a builder behind that check.

#include "commands/BuiltCommand.h"
#include "commands/NamedColors.h"
#include "link/Bytes.h"
#include "link/Color.h"
#include "link/Coordinates.h"
#include "link/Point.h"

#include <array>
#include <optional>
#include <string>

namespace q7 {

// Bounds of every coordinate spin of these panels.
inline constexpr int kCoordMin = 0;
inline constexpr int kCoordMax = 500;

struct CirclePanel {
    int x = 0;
    int y = 0;
    int radius = 8; // 1 to 500
    PcColor color = colors::kBlue;
};
// The radius has the width of a y coordinate: a word only on class 1.
CommandBytes BuildCircle(const CirclePanel& p, int deviceClass);
std::optional<std::string> CheckFields(const CirclePanel& p, int deviceClass);

struct TrianglePanel {
    Point p1{0, 32};
    Point p2{15, 15};
    Point p3{0, 0};
    PcColor color = colors::kMaroon;
};
CommandBytes BuildTriangle(const TrianglePanel& p, int deviceClass);
std::optional<std::string> CheckFields(const TrianglePanel& p, int deviceClass);

struct LinePanel {
    Point start{0, 0};
    Point end{64, 64};
    PcColor color = colors::kRed;
};
CommandBytes BuildLine(const LinePanel& p, int deviceClass);
std::optional<std::string> CheckFields(const LinePanel& p, int deviceClass);

struct RectanglePanel {
    Point start{0, 0};
    Point end{60, 60};
    PcColor color = colors::kLime;
};
CommandBytes BuildRectangle(const RectanglePanel& p, int deviceClass);
std::optional<std::string> CheckFields(const RectanglePanel& p, int deviceClass);

struct EllipsePanel {
    Point centre{50, 50};
    int xRadius = 20; // sent as an x coordinate
    int yRadius = 10; // sent as a y coordinate
    PcColor color = colors::kPurple;
};
CommandBytes BuildEllipse(const EllipsePanel& p, int deviceClass);
std::optional<std::string> CheckFields(const EllipsePanel& p, int deviceClass);

inline constexpr int kPolygonMinVertices = 3;
inline constexpr int kPolygonMaxVertices = 7;
struct PolygonPanel {
    int vertexCount = 7; // 3 to 7; a count outside is held to those bounds
    std::array<Point, kPolygonMaxVertices> vertices{
        {{16, 0}, {33, 4}, {33, 66}, {15, 77}, {10, 60}, {18, 40}, {8, 40}}};
    PcColor color = colors::kFuchsia;
};
// Exactly vertexCount pairs go out, vertex 1 first; the rest are ignored.
CommandBytes BuildPolygon(const PolygonPanel& p, int deviceClass);
// Only the vertices that are sent are checked.
std::optional<std::string> CheckFields(const PolygonPanel& p, int deviceClass);

struct PutPixelPanel {
    Point at{0, 0};
    PcColor color = colors::kYellow;
};
CommandBytes BuildPutPixel(const PutPixelPanel& p, int deviceClass);
std::optional<std::string> CheckFields(const PutPixelPanel& p, int deviceClass);

struct ReadPixelPanel {
    Point at{0, 0};
};
CommandBytes BuildReadPixel(const ReadPixelPanel& p, int deviceClass);
std::optional<std::string> CheckFields(const ReadPixelPanel& p, int deviceClass);

struct BlockCopyPanel {
    Point source{0, 0};
    Point destination{15, 15};
    int width = 0;
    int height = 32;
};
// Destination goes before the size on the wire.
CommandBytes BuildBlockCopy(const BlockCopyPanel& p, int deviceClass);
std::optional<std::string> CheckFields(const BlockCopyPanel& p, int deviceClass);

// "p": "Solid" 0, "Empty" 1.
enum class PenStyle : int { Solid = 0, Empty = 1 };
CommandBytes BuildPenStyle(PenStyle style);

// Bitmapped characters: group 0 is 8 x 8, 1 is 16 x 16, 2 is 32 x 32.
inline constexpr int kGlyphGroupMax = 2;
// Bytes of one glyph: 8, 32 or 128.
int GlyphByteCount(int group);
// Highest character number of a group: 63, 15 or 3.
int GlyphCharMax(int group);
// "There must be 8 bytes in each bitmapped character" and so on.
std::string GlyphCountMessage(int requiredCount);

struct AddCharPanel {
    int group = 0;         // "Grp", ignored on classes without groups
    int character = 1;     // "Char"
    std::string glyphText; // the numbers of the edit line
};
// Refuses (no bytes) when a token is not a number or the count differs from the
// group's; the messages then say why, the invalid token first.
BuiltCommand BuildAddChar(const AddCharPanel& p, int deviceClass);

struct DrawCharPanel {
    int group = 0; // "Group", ignored on classes without groups
    int character = 1;
    Point at{44, 74};
    PcColor color = colors::kWhite;
};
CommandBytes BuildDrawChar(const DrawCharPanel& p, int deviceClass);
std::optional<std::string> CheckFields(const DrawCharPanel& p, int deviceClass);

} // namespace q7
