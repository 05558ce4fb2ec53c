/*
 * Turns the values of a drawing panel into the bytes of one command and, separately, checks
 * whether its coordinates fit the device class. A builder lists the fields in wire order behind a
 * key letter and hands them with the class to EncodeCommand. These builders do not call
 * CheckFields themselves, so the check has to run first, on the same panel and class. Adding a
 * glyph works differently: it parses typed text and reports a refusal through messages beside an
 * empty byte string. Nothing is kept between calls.
 */
#include "commands/GraphicsCommands.h"

#include "commands/Getvals.h"
#include "link/Coordinates.h"
#include "protocol/CommandWriter.h"

#include <algorithm>
#include <vector>

namespace q7 {
namespace {

long Rgb(PcColor color) {
    return ColorToRgb565(color);
}

// The fields of a point whose captions differ only in "x" and "y".
std::optional<std::string> CheckPoint(Point p, std::string_view x, std::string_view y,
                                      int deviceClass) {
    return CoordinateRefusal({{x, p.x, Axis::X}, {y, p.y, Axis::Y}}, deviceClass);
}

// Gives 0 on a class without groups, whatever the panel holds; elsewhere 5 becomes 2 and -1
// becomes 0. The glyph size check and the group field both rely on this result, so they cannot
// disagree.
int EffectiveGroup(int group, int deviceClass) {
    return HasGlyphGroups(deviceClass) ? std::clamp(group, 0, kGlyphGroupMax) : 0;
}

} // namespace

CommandBytes BuildCircle(const CirclePanel& p, int deviceClass) {
    return EncodeCommand(PlainKey('C'), deviceClass, {p.x, p.y, p.radius, Rgb(p.color)});
}

CommandBytes BuildTriangle(const TrianglePanel& p, int deviceClass) {
    return EncodeCommand(PlainKey('G'), deviceClass,
                         {p.p1.x, p.p1.y, p.p2.x, p.p2.y, p.p3.x, p.p3.y, Rgb(p.color)});
}

CommandBytes BuildLine(const LinePanel& p, int deviceClass) {
    return EncodeCommand(PlainKey('L'), deviceClass,
                         {p.start.x, p.start.y, p.end.x, p.end.y, Rgb(p.color)});
}

CommandBytes BuildRectangle(const RectanglePanel& p, int deviceClass) {
    return EncodeCommand(PlainKey('r'), deviceClass,
                         {p.start.x, p.start.y, p.end.x, p.end.y, Rgb(p.color)});
}

CommandBytes BuildEllipse(const EllipsePanel& p, int deviceClass) {
    return EncodeCommand(PlainKey('e'), deviceClass,
                         {p.centre.x, p.centre.y, p.xRadius, p.yRadius, Rgb(p.color)});
}

CommandBytes BuildPolygon(const PolygonPanel& p, int deviceClass) {
    // The clamp keeps the loop inside the seven-element array: a count of 9 gives 7, and 1 gives
    // 3. CheckFields clamps the same way, and the two must stay alike so that the vertices checked
    // are the ones sent.
    const int n = std::clamp(p.vertexCount, kPolygonMinVertices, kPolygonMaxVertices);
    // The count leads, so three vertices make eight values: the count, six coordinates and the
    // colour.
    std::vector<FieldValue> values{FieldValue(n)};
    for (int i = 0; i < n; ++i) {
        const Point& vertex = p.vertices[static_cast<std::size_t>(i)];
        values.insert(values.end(), {vertex.x, vertex.y});
    }
    values.push_back(Rgb(p.color));
    return EncodeCommand(PlainKey('g'), deviceClass, values);
}

CommandBytes BuildPutPixel(const PutPixelPanel& p, int deviceClass) {
    return EncodeCommand(PlainKey('P'), deviceClass, {p.at.x, p.at.y, Rgb(p.color)});
}

CommandBytes BuildReadPixel(const ReadPixelPanel& p, int deviceClass) {
    return EncodeCommand(PlainKey('R'), deviceClass, {p.at.x, p.at.y});
}

// Key letters differ by case: "c" copies a block while "C" draws a circle, just as "g" and "G" or
// "p" and "P" are separate commands.
CommandBytes BuildBlockCopy(const BlockCopyPanel& p, int deviceClass) {
    return EncodeCommand(
        PlainKey('c'), deviceClass,
        {p.source.x, p.source.y, p.destination.x, p.destination.y, p.width, p.height});
}

CommandBytes BuildPenStyle(PenStyle style) {
    return EncodeCommand(PlainKey('p'), kAnyDeviceClass, {static_cast<int>(style)});
}

// One bit per pixel: 16 x 16 is 256 bits, hence 32 bytes. Group 0 and any unknown number share the
// default of 8.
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

// Together with GlyphByteCount each group comes to 512 bytes: 64 glyphs of 8, 16 of 32 or 4 of
// 128.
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

// Parses the text, compares the count with the group's size, then packs the numbers into one glyph
// field. The bytes stay empty on a refusal.
BuiltCommand BuildAddChar(const AddCharPanel& p, int deviceClass) {
    BuiltCommand built;
    const GetvalsResult parsed = getvals(p.glyphText);
    if (parsed.message)
        built.messages.push_back(*parsed.message);
    const int group = EffectiveGroup(p.group, deviceClass);
    const int required = GlyphByteCount(group);
    // This also stops a line with an invalid token: its values are empty, and 0 never equals 8, 32
    // or 128. Such a line therefore yields two messages, the token first and the count second.
    if (static_cast<int>(parsed.values.size()) != required) {
        built.messages.push_back(GlyphCountMessage(required));
        return built;
    }
    ByteString glyph;
    for (std::int32_t v : parsed.values)
        Append(glyph, EncodeByte(v));
    std::vector<FieldValue> values;
    // The group field exists only on classes with groups; sending it elsewhere would push the
    // character number and the glyph one field along.
    if (HasGlyphGroups(deviceClass))
        values.emplace_back(group);
    values.insert(values.end(), {p.character, glyph});
    built.bytes = EncodeCommand(PlainKey('A'), deviceClass, values);
    return built;
}

// Sends five values on a class with groups and four on the others, by the same rule as
// BuildAddChar, so a glyph is drawn from the group it was stored in.
CommandBytes BuildDrawChar(const DrawCharPanel& p, int deviceClass) {
    std::vector<FieldValue> values;
    if (HasGlyphGroups(deviceClass))
        values.emplace_back(EffectiveGroup(p.group, deviceClass));
    values.insert(values.end(), {p.character, p.at.x, p.at.y, Rgb(p.color)});
    return EncodeCommand(PlainKey('D'), deviceClass, values);
}

// The radius is tested on the y axis because it is sent with the width of a y coordinate.
std::optional<std::string> CheckFields(const CirclePanel& p, int deviceClass) {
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

// The start is tested first, so when both ends are out of range the message is about the start.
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
    // The radii are passed as a point only to test each against its own axis, x Radius on x and y
    // Radius on y.
    return CheckPoint({p.xRadius, p.yRadius}, "x Radius", "y Radius", deviceClass);
}

std::optional<std::string> CheckFields(const PolygonPanel& p, int deviceClass) {
    const int n = std::clamp(p.vertexCount, kPolygonMinVertices, kPolygonMaxVertices);
    for (int i = 0; i < n; ++i) {
        // Captions count from 1, so vertices[2] is reported as "x3" or "y3".
        const std::string number = std::to_string(i + 1);
        // The joined captions are temporaries that last only through this call, which is enough
        // because the refusal returned owns its text.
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
    // Width and height are tested like an x and a y coordinate, though BuildBlockCopy sends them
    // last as sizes.
    return CheckPoint({p.width, p.height}, "Wid", "Hig", deviceClass);
}

std::optional<std::string> CheckFields(const DrawCharPanel& p, int deviceClass) {
    return CheckPoint(p.at, "Start x", "Start y", deviceClass);
}

} // namespace q7
