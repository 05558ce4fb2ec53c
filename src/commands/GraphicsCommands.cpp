/*
 * Builds the byte strings of the drawing commands and checks their coordinates beforehand. A
 * builder writes the opcode and its arguments, with points going through AppendPoint and colours
 * through AppendColor. For a command with coordinates, CheckFields pairs the same fields with
 * their captions and axes; BuildChecked calls it first and the builder only if nothing is refused.
 * The two must agree on axis and fields, or a value could pass the check and still not fit.
 * BuildAddChar stands apart: it parses text and reports its own refusals.
 */
#include "commands/GraphicsCommands.h"

#include "commands/Getvals.h"
#include "link/Coordinates.h"

#include <algorithm>

namespace q7 {
namespace {

// x and y go through separate encoders since each axis has its own width rule, so a pair takes two
// to four bytes.
void AppendPoint(CommandBytes& c, Point p, int deviceClass) {
    Append(c, EncodeX(p.x, deviceClass));
    Append(c, EncodeY(p.y, deviceClass));
}

void AppendColor(CommandBytes& c, PcColor color) {
    Append(c, EncodeWord(ColorToRgb565(color)));
}

// The fields of a point whose captions differ only in "x" and "y".
std::optional<std::string> CheckPoint(Point p, std::string_view x, std::string_view y,
                                      int deviceClass) {
    return CoordinateRefusal({{x, p.x, Axis::X}, {y, p.y, Axis::Y}}, deviceClass);
}

// The group that really applies: 0 on a class without groups, else the panel's value held to 0 to
// 2, so 5 counts as 2.
int EffectiveGroup(int group, int deviceClass) {
    return HasGlyphGroups(deviceClass) ? std::clamp(group, 0, kGlyphGroupMax) : 0;
}

} // namespace

CommandBytes BuildCircle(const CirclePanel& p, int deviceClass) {
    CommandBytes c{'C'};
    AppendPoint(c, {p.x, p.y}, deviceClass);
    Append(c, EncodeY(p.radius, deviceClass));
    AppendColor(c, p.color);
    return c;
}

CommandBytes BuildTriangle(const TrianglePanel& p, int deviceClass) {
    CommandBytes c{'G'};
    AppendPoint(c, p.p1, deviceClass);
    AppendPoint(c, p.p2, deviceClass);
    AppendPoint(c, p.p3, deviceClass);
    AppendColor(c, p.color);
    return c;
}

CommandBytes BuildLine(const LinePanel& p, int deviceClass) {
    CommandBytes c{'L'};
    AppendPoint(c, p.start, deviceClass);
    AppendPoint(c, p.end, deviceClass);
    AppendColor(c, p.color);
    return c;
}

CommandBytes BuildRectangle(const RectanglePanel& p, int deviceClass) {
    CommandBytes c{'r'};
    AppendPoint(c, p.start, deviceClass);
    AppendPoint(c, p.end, deviceClass);
    AppendColor(c, p.color);
    return c;
}

CommandBytes BuildEllipse(const EllipsePanel& p, int deviceClass) {
    CommandBytes c{'e'};
    AppendPoint(c, p.centre, deviceClass);
    AppendPoint(c, {p.xRadius, p.yRadius}, deviceClass);
    AppendColor(c, p.color);
    return c;
}

CommandBytes BuildPolygon(const PolygonPanel& p, int deviceClass) {
    // The clamp keeps the count byte equal to the number of pairs sent and the index inside the
    // array of seven: a count of 9 sends 7, a count of 1 sends 3.
    const int n = std::clamp(p.vertexCount, kPolygonMinVertices, kPolygonMaxVertices);
    CommandBytes c{'g'};
    Append(c, EncodeByte(n));
    for (int i = 0; i < n; ++i)
        AppendPoint(c, p.vertices[static_cast<std::size_t>(i)], deviceClass);
    AppendColor(c, p.color);
    return c;
}

CommandBytes BuildPutPixel(const PutPixelPanel& p, int deviceClass) {
    CommandBytes c{'P'};
    AppendPoint(c, p.at, deviceClass);
    AppendColor(c, p.color);
    return c;
}

CommandBytes BuildReadPixel(const ReadPixelPanel& p, int deviceClass) {
    CommandBytes c{'R'};
    AppendPoint(c, p.at, deviceClass);
    return c;
}

CommandBytes BuildBlockCopy(const BlockCopyPanel& p, int deviceClass) {
    CommandBytes c{'c'};
    AppendPoint(c, p.source, deviceClass);
    AppendPoint(c, p.destination, deviceClass);
    AppendPoint(c, {p.width, p.height}, deviceClass);
    return c;
}

CommandBytes BuildPenStyle(PenStyle style) {
    CommandBytes c{'p'};
    Append(c, EncodeByte(static_cast<int>(style)));
    return c;
}

// One bit per pixel, so side times side over 8: 16 * 16 / 8 = 32. An unknown group counts as group
// 0.
int GlyphByteCount(int group) {
    switch (group) {
    case 1:
        return 32;
    case 2:
        return 128;
    default:
        return 8;
    }
}

// Counted from 0, the groups hold 64, 16 and 4 characters, which with GlyphByteCount makes 512
// bytes of glyph data in each case.
int GlyphCharMax(int group) {
    switch (group) {
    case 1:
        return 15;
    case 2:
        return 3;
    default:
        return 63;
    }
}

std::string GlyphCountMessage(int requiredCount) {
    return "There must be " + std::to_string(requiredCount) + " bytes in each bitmapped character";
}

BuiltCommand BuildAddChar(const AddCharPanel& p, int deviceClass) {
    BuiltCommand built;
    // A failed parse leaves values empty, so the count test below fails too: a bad token gives two
    // messages, first the token, then the count.
    const GetvalsResult parsed = getvals(p.glyphText);
    if (parsed.message)
        built.messages.push_back(*parsed.message);
    // The effective group, not the panel's, sets the count: on a class without groups a panel left
    // at group 2 needs 8 bytes, not 128.
    const int group = EffectiveGroup(p.group, deviceClass);
    const int required = GlyphByteCount(group);
    if (static_cast<int>(parsed.values.size()) != required) {
        built.messages.push_back(GlyphCountMessage(required));
        return built;
    }
    built.bytes = {'A'};
    if (HasGlyphGroups(deviceClass))
        Append(built.bytes, EncodeByte(group));
    Append(built.bytes, EncodeByte(p.character));
    for (std::int32_t v : parsed.values)
        Append(built.bytes, EncodeByte(v));
    return built;
}

CommandBytes BuildDrawChar(const DrawCharPanel& p, int deviceClass) {
    CommandBytes c{'D'};
    // Must follow the same rule as BuildAddChar, or a glyph would be drawn from another group than
    // it was stored in.
    if (HasGlyphGroups(deviceClass))
        Append(c, EncodeByte(EffectiveGroup(p.group, deviceClass)));
    Append(c, EncodeByte(p.character));
    AppendPoint(c, p.at, deviceClass);
    AppendColor(c, p.color);
    return c;
}

std::optional<std::string> CheckFields(const CirclePanel& p, int deviceClass) {
    // The radius is tested as a y value because BuildCircle encodes it with EncodeY.
    return CoordinateRefusal(
        {{"Start x", p.x, Axis::X}, {"Start y", p.y, Axis::Y}, {"Radius", p.radius, Axis::Y}},
        deviceClass);
}

std::optional<std::string> CheckFields(const TrianglePanel& p, int deviceClass) {
    return CoordinateRefusal({{"x1", p.p1.x, Axis::X},
                              {"y1", p.p1.y, Axis::Y},
                              {"x2", p.p2.x, Axis::X},
                              {"y2", p.p2.y, Axis::Y},
                              {"x3", p.p3.x, Axis::X},
                              {"y3", p.p3.y, Axis::Y}},
                             deviceClass);
}

std::optional<std::string> CheckFields(const LinePanel& p, int deviceClass) {
    if (auto refusal = CheckPoint(p.start, "Start x", "Start y", deviceClass))
        return refusal;
    return CheckPoint(p.end, "End x", "End y", deviceClass);
}

std::optional<std::string> CheckFields(const RectanglePanel& p, int deviceClass) {
    if (auto refusal = CheckPoint(p.start, "Start x", "Start y", deviceClass))
        return refusal;
    return CheckPoint(p.end, "End x", "End y", deviceClass);
}

std::optional<std::string> CheckFields(const EllipsePanel& p, int deviceClass) {
    if (auto refusal = CheckPoint(p.centre, "Centre x", "Centre y", deviceClass))
        return refusal;
    return CheckPoint({p.xRadius, p.yRadius}, "x Radius", "y Radius", deviceClass);
}

std::optional<std::string> CheckFields(const PolygonPanel& p, int deviceClass) {
    // Must stay the same clamp as in BuildPolygon, or vertices could go out untested.
    const int n = std::clamp(p.vertexCount, kPolygonMinVertices, kPolygonMaxVertices);
    for (int i = 0; i < n; ++i) {
        // Captions count from 1 while the array counts from 0: vertices[0] is reported as "x1" or
        // "y1".
        const std::string number = std::to_string(i + 1);
        if (auto refusal = CheckPoint(p.vertices[static_cast<std::size_t>(i)], "x" + number,
                                      "y" + number, deviceClass))
            return refusal;
    }
    return std::nullopt;
}

std::optional<std::string> CheckFields(const PutPixelPanel& p, int deviceClass) {
    return CheckPoint(p.at, "x", "y", deviceClass);
}

std::optional<std::string> CheckFields(const ReadPixelPanel& p, int deviceClass) {
    return CheckPoint(p.at, "x", "y", deviceClass);
}

std::optional<std::string> CheckFields(const BlockCopyPanel& p, int deviceClass) {
    if (auto refusal = CheckPoint(p.source, "xs", "ys", deviceClass))
        return refusal;
    if (auto refusal = CheckPoint(p.destination, "xd", "yd", deviceClass))
        return refusal;
    return CheckPoint({p.width, p.height}, "Wid", "Hig", deviceClass);
}

std::optional<std::string> CheckFields(const DrawCharPanel& p, int deviceClass) {
    // Only the position is tested; the group needs no check here, since BuildDrawChar holds it to
    // 0 to 2.
    return CheckPoint(p.at, "Start x", "Start y", deviceClass);
}

} // namespace q7
