#pragma once
// Windows metafiles (WMF, with or without the placeable header, and EMF) read into a
// list of drawing records that the platform plays onto a picture. The readers check
// every count, offset and size against its record and the file; a record they do not
// draw is skipped by its size.
//
// The picture's size: an EMF's frame (0.01 mm) at the header's device resolution; a
// placeable WMF's bounding box at its units per inch, shown at 96 pixels per inch; any
// other WMF its window extent, one pixel per logical unit. A side longer than
// kMetafileMaxSide is brought down to it and the other side in proportion.

#include "link/Bytes.h"
#include "pictures/Picture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace q7 {

inline constexpr int kMetafileMaxSide = 4096;
// Pixels per inch of the picture of a placeable WMF and of the metric mapping modes.
inline constexpr double kMetafileScreenDpi = 96.0;
// What one metafile may ask of the painter: the records it keeps, the points of all its
// shapes and the pixels of all its bitmaps. A file that asks for more is refused with a
// message naming the limit, as a drawing of that weight is no picture for a module's
// screen and would hold the window for long.
inline constexpr std::size_t kMetafileMaxRecords = 200000;
inline constexpr std::size_t kMetafileMaxPoints = 50000;
inline constexpr std::uint64_t kMetafileMaxBitmapPixels = std::uint64_t{32} << 20;

enum class MfKind {
    SetMapMode,
    SetWindowOrg,
    SetWindowExt,
    SetViewportOrg,
    SetViewportExt,
    SaveDc,
    RestoreDc, // value: which saved state (negative: counted back from the last)
    SetTextColor,
    SetBkColor,
    SetBkMode,
    SetTextAlign,
    SetPolyFillMode,
    CreateObject, // value: the table slot
    SelectObject, // value: the slot, or kStockObject | stock number
    DeleteObject,
    MoveTo,
    LineTo,
    Polyline,
    PolylineTo,
    PolyBezier,
    PolyBezierTo,
    Polygon,
    PolyPolyline,
    PolyPolygon,
    Rectangle,
    RoundRect,
    Ellipse,
    Arc,
    Chord,
    Pie,
    Text,
    BeginPath,
    EndPath,
    CloseFigure,
    FillPath,
    StrokePath,
    StrokeAndFillPath,
    Bitmap,
};

inline constexpr std::uint32_t kStockObject = 0x80000000u;

struct MfPoint {
    double x = 0;
    double y = 0;
};

struct MfPen {
    int style = 0;    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none
    double width = 0; // logical units; 0 is one pixel whatever the mapping
    PcColor color{};
};

struct MfBrush {
    int style = 0; // 0 solid, 1 none, 2 hatched; other kinds are drawn solid
    int hatch = 0;
    PcColor color{255, 255, 255};
};

struct MfFont {
    double height = 0; // logical units: negative the character height, positive the cell
    double width = 0;
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string face; // UTF-8
};

enum class MfObjectKind { Pen, Brush, Font, Other };

struct MfObject {
    MfObjectKind kind = MfObjectKind::Other;
    MfPen pen;
    MfBrush brush;
    MfFont font;
};

struct MfRecord {
    MfKind kind{};
    // A mode, flag set or slot; colours as 0x00BBGGRR.
    std::int64_t value = 0;
    // Polylines and polygons their points; a rectangle, ellipse or bitmap its corners
    // (left-top, right-bottom); a round rectangle adds the corner ellipse's size; arcs,
    // chords and pies add the start and end points; text and positions one point.
    std::vector<MfPoint> points;
    std::vector<std::uint32_t> counts; // points of each part of a poly-polygon
    MfObject object;
    std::string text; // UTF-8
    // Bitmaps: the source rectangle in the bitmap's pixels and the decoded bitmap.
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    std::shared_ptr<const Picture> bitmap;
};

// Logical to device: the mapping mode with the window and viewport.
struct MfMapping {
    int mode = 1; // 1 text, 2 0.1 mm, 3 0.01 mm, 4 0.01 in, 5 0.001 in, 6 twips, 7 isotropic, 8
                  // anisotropic
    double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
    double viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;
};

// device = logical * scale + offset, per axis.
struct MfAffine {
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
};

// devicePerMm: the device's pixels per millimetre, for the metric and English modes.
// An extent of 0 maps as 1, so nothing divides by zero.
MfAffine DeviceFromLogical(const MfMapping& mapping, double devicePerMmX, double devicePerMmY);

struct Metafile {
    int width = 0; // the picture's size in pixels
    int height = 0;
    MfMapping mapping; // at the start of playback
    double devicePerMmX = kMetafileScreenDpi / 25.4;
    double devicePerMmY = kMetafileScreenDpi / 25.4;
    // picture = device * toPicture.scale + toPicture.offset
    MfAffine toPicture;
    std::vector<MfRecord> records;
};

Result<Metafile> ReadWmf(std::span<const Byte> bytes);
Result<Metafile> ReadEmf(std::span<const Byte> bytes);

// A device-independent bitmap: its header (with the colour table behind it) and its
// pixel bits. 1, 4, 8, 16, 24 and 32 bits, uncompressed or with bit fields.
Result<Picture> DecodeDib(std::span<const Byte> header, std::span<const Byte> bits);

// The size a picture of width x height takes once kMetafileMaxSide is applied.
struct MfSize {
    int width = 0;
    int height = 0;
};
MfSize CapMetafileSize(double width, double height);

} // namespace q7
