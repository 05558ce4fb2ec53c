/*
 * Replays a parsed metafile's records in order onto a white QImage through one QPainter. State
 * records change the drawing state or the mapping, and drawing records read whatever state is in
 * force when they are played. Figures built as painter paths go through Shape or Open, which add
 * them to the path under construction or, outside one, charge them to a budget of outline pixels
 * and paint them. RenderMetafile comes in two forms: one can be stopped and fails when the budget
 * is spent, the other returns what was drawn up to then.
 */
#include "platform/MetafilePainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace q7 {
namespace {

QColor ToQ(PcColor c) {
    return QColor(c.r, c.g, c.b);
}
// The value carries red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255.
QColor ColorRefToQ(std::int64_t v) {
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}
QPointF ToQ(const MfPoint& p) {
    return QPointF(p.x, p.y);
}
// Reads two points unchecked, so callers rely on PointsNeeded. The corners may come in either
// order.
QRectF Box(const MfRecord& r) {
    return QRectF(ToQ(r.points[0]), ToQ(r.points[1])).normalized();
}

QPen PenOf(const MfPen& pen) {
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                           Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    QPen q(ToQ(pen.color));
    // The style is an index into kStyles; a value outside 0 to 5 draws solid instead of reading
    // past the table.
    q.setStyle(pen.style >= 0 && pen.style <= 5 ? kStyles[pen.style] : Qt::SolidLine);
    q.setWidthF(std::abs(pen.width)); // 0: one pixel at any scale
    q.setCapStyle(Qt::RoundCap);
    q.setJoinStyle(Qt::RoundJoin);
    return q;
}

// Style 1 is no brush and style 2 a hatch. Any other style, and a hatch number outside 0 to 5,
// becomes a solid fill in the brush's colour.
QBrush BrushOf(const MfBrush& brush) {
    if (brush.style == 1)
        return Qt::NoBrush;
    if (brush.style == 2) {
        static const Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                  Qt::FDiagPattern, Qt::BDiagPattern,
                                                  Qt::CrossPattern, Qt::DiagCrossPattern};
        if (brush.hatch >= 0 && brush.hatch <= 5)
            return QBrush(ToQ(brush.color), kHatches[brush.hatch]);
    }
    return QBrush(ToQ(brush.color));
}

// What SaveDc copies and RestoreDc puts back as a whole. The current point, the path and the
// object table live in Player instead, so a restore leaves them as they are.
struct DcState {
    MfMapping mapping;
    QPen pen{Qt::black, 0};
    QBrush brush{Qt::white};
    MfFont font;
    QColor textColor{Qt::black};
    QColor bkColor{Qt::white};
    int bkMode = 2; // opaque
    int textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
};

// Keeps references to the metafile and the image, so both must outlive it. Points stay in logical
// coordinates and the painter's transform maps them; Text and Afford map points themselves with
// m_transform.
class Player {
  public:
    Player(const Metafile& mf, QImage& image) : m_mf(mf), m_image(image), m_painter(&image) {
        // The first record may already draw, so the metafile's own mapping has to be in force
        // before any record is played.
        m_state.mapping = mf.mapping;
        ApplyTransform();
    }

    void Play(const MfRecord& r);
    // Set once a shape would take the painter past kMaxOutlineWork: that shape and all
    // after it are left out.
    bool Spent() const { return m_spent; }

  private:
    // The painter's work on a path grows with the length of its outline in pixels (the
    // scan lines a fill crosses, the pixels a stroke sets): counted per segment as the
    // longer of its two sides on the picture, each at most the picture's size. False,
    // and spent, when the path would pass the budget.
    bool Afford(const QPainterPath& path) {
        if (m_spent)
            return false;
        // No segment counts for more than this, however far outside the picture it reaches. On an
        // 800 by 600 picture a line mapped from (0, 0) to (30, 2000) adds 800, not 2000.
        const double most = std::max(m_image.width(), m_image.height());
        double work = 0;
        QPointF last;
        // A move only sets where the next segment starts. A rectangle of 100 by 50 pixels adds 100
        // + 50 + 100 + 50 = 300. Curves are counted along their control points, which is never
        // shorter than the curve itself.
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPointF at = m_transform.map(QPointF(path.elementAt(e)));
            if (!path.elementAt(e).isMoveTo())
                work += std::min(
                    most, std::max(std::abs(at.x() - last.x()), std::abs(at.y() - last.y())));
            last = at;
        }
        // The sum runs over the whole picture, so many small shapes use up the budget just as one
        // huge shape does.
        m_work += work;
        m_spent = m_work > kMaxOutlineWork;
        return !m_spent;
    }
    void ApplyTransform() {
        // Must run after every change of the mapping, or later points land where the old one put
        // them.
        const MfAffine a = DeviceFromLogical(m_state.mapping, m_mf.devicePerMmX, m_mf.devicePerMmY);
        const MfAffine& t = m_mf.toPicture;
        // Joins the two steps, logical to device and device to picture, into one. With scale 2 and
        // offset 10, then scale 0.5 and offset 3, the result is scale 1 and offset 10 * 0.5 + 3 =
        // 8: x = 4 gives 12 either way. Neither step turns or shears, so m22 alone is the vertical
        // scale that Text reads.
        m_transform =
            QTransform(a.scaleX * t.scaleX, 0, 0, a.scaleY * t.scaleY,
                       a.offsetX * t.scaleX + t.offsetX, a.offsetY * t.scaleY + t.offsetY);
        m_painter.setTransform(m_transform);
    }
    // A closed shape: the hatch's background first when the mode is opaque.
    void Shape(const QPainterPath& path, bool fill = true, bool stroke = true) {
        // While a path is being built nothing is painted or charged; both happen when a fill or
        // stroke record passes the finished path through here again.
        if (m_inPath) {
            m_path.addPath(path);
            return;
        }
        if (!Afford(path))
            return;
        if (fill && m_state.brush.style() != Qt::NoBrush) {
            // A hatch brush paints its lines and leaves the gaps alone, so the background colour
            // has to go down before it.
            if (m_state.brush.style() != Qt::SolidPattern && m_state.bkMode == 2)
                m_painter.fillPath(path, m_state.bkColor);
            m_painter.fillPath(path, m_state.brush);
        }
        if (stroke)
            m_painter.strokePath(path, m_state.pen);
    }
    // For figures that are stroked but not filled: lines, curves and arcs. Inside a path they are
    // only collected, as in Shape.
    void Open(const QPainterPath& path) {
        if (m_inPath)
            m_path.addPath(path);
        else if (Afford(path))
            m_painter.strokePath(path, m_state.pen);
    }
    QPainterPath ArcPath(const MfRecord& r, MfKind kind) const;
    void Text(const MfRecord& r);
    void Bitmap(const MfRecord& r);
    void Select(std::int64_t slot);

    const Metafile& m_mf;
    // Read only for its size, which caps each segment in Afford.
    const QImage& m_image;
    QPainter m_painter;
    double m_work = 0;
    bool m_spent = false;
    QTransform m_transform;
    DcState m_state;
    std::vector<DcState> m_saved;
    // Keyed by the slot number that create, select and delete records name.
    std::map<std::int64_t, MfObject> m_objects;
    // In logical coordinates, so a change of mapping also changes where it lies on the picture.
    QPointF m_current;
    bool m_inPath = false;
    // Collected in logical coordinates: the mapping in force when the path is painted places it,
    // not the one in force while it was built.
    QPainterPath m_path;
};

// Needs four points: two corners of the ellipse's box, then one point on the start radial and one
// on the end radial.
QPainterPath Player::ArcPath(const MfRecord& r, MfKind kind) const {
    const QRectF box = Box(r);
    const QPointF c = box.center();
    // A box without width or height would divide by zero in the angles below.
    const double rx = std::max(box.width() / 2, 1e-9);
    const double ry = std::max(box.height() / 2, 1e-9);
    // The radial through each point meets the ellipse at this parametric angle; GDI
    // runs counter-clockwise from the start to the end, a full turn when they agree.
    const auto angle = [&](const MfPoint& p) {
        // The y difference is negated because y grows downwards here, while Qt counts arc angles
        // counter-clockwise.
        return std::atan2(-(p.y - c.y()) / ry, (p.x - c.x()) / rx) * 180 / std::numbers::pi;
    };
    const double start = angle(r.points[2]);
    // In a box from (0, 0) to (100, 100), a start at (100, 50) is 0 degrees and an end at (50, 0)
    // is 90, so the sweep is 90. With the two swapped it is 0 - 90 = -90, which becomes 270. The
    // result is always above 0 and at most 360.
    double sweep = angle(r.points[3]) - start;
    if (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    if (kind == MfKind::Pie) {
        // arcTo draws a line from the current position to the arc's start, which gives the pie its
        // first radius; closing the figure gives the second.
        path.moveTo(c);
        path.arcTo(box, start, sweep);
        path.closeSubpath();
    } else {
        // Moves onto the arc's start first, so that arcTo adds no line leading to it. Closing a
        // chord then joins the arc's two ends.
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        if (kind == MfKind::Chord)
            path.closeSubpath();
    }
    return path;
}

// Copies the object's values into the state, so deleting or replacing the object afterwards does
// not change what is selected.
void Player::Select(std::int64_t slot) {
    if (slot & kStockObject) {
        // With the flag removed, 0 to 4 are solid brushes from white to black, 5 is no brush, 6
        // and 7 are pens one pixel wide, 8 is no pen and 10 to 17 give the default font. Other
        // numbers change nothing.
        const std::int64_t stock = slot & ~static_cast<std::int64_t>(kStockObject);
        static const int kGreys[] = {255, 192, 128, 64, 0};
        if (stock >= 0 && stock <= 4)
            m_state.brush = QBrush(QColor(kGreys[stock], kGreys[stock], kGreys[stock]));
        else if (stock == 5)
            m_state.brush = Qt::NoBrush;
        else if (stock == 6 || stock == 7)
            m_state.pen = QPen(stock == 6 ? Qt::white : Qt::black, 0);
        else if (stock == 8)
            m_state.pen = Qt::NoPen;
        else if (stock >= 10 && stock <= 17)
            m_state.font = MfFont{};
        return;
    }
    const auto it = m_objects.find(slot);
    // A slot that holds nothing leaves the current selection as it was.
    if (it == m_objects.end())
        return;
    switch (it->second.kind) {
    case MfObjectKind::Pen:
        m_state.pen = PenOf(it->second.pen);
        break;
    case MfObjectKind::Brush:
        m_state.brush = BrushOf(it->second.brush);
        break;
    case MfObjectKind::Font:
        m_state.font = it->second.font;
        break;
    case MfObjectKind::Other:
        break; // palettes, regions, pattern brushes: not drawn
    }
}

void Player::Text(const MfRecord& r) {
    if (r.points.empty() || r.text.empty())
        return;
    const QString text = QString::fromUtf8(r.text.data(), static_cast<qsizetype>(r.text.size()));
    // Drawn in picture pixels, so that a mapping that turns y upwards keeps it upright.
    const QPointF at = m_transform.map(ToQ(r.points[0]));
    const double scale = std::abs(m_transform.m22());
    QFont font(QString::fromStdString(m_state.font.face));
    // A font of height 0 is the default, about 12 points on the screen. Glyphs are
    // rendered whole, so a lying height is held at twice the largest picture side.
    const double height = m_state.font.height == 0 ? 16 : std::abs(m_state.font.height) * scale;
    // The sign of the font's height is dropped: -12 at a scale of 2 gives 24 pixels. The lower
    // bound of 1 is there because Qt accepts only pixel sizes above zero.
    font.setPixelSize(
        static_cast<int>(std::clamp(std::round(height), 1.0, 2.0 * kMetafileMaxSide)));
    // Rounded down to a multiple of ten, then held in range: 455 becomes 450 and 1000 becomes 900.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(m_state.font.weight / 10 * 10, 100, 900)));
    font.setItalic(m_state.font.italic);
    font.setUnderline(m_state.font.underline);
    font.setStrikeOut(m_state.font.strikeOut);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const int align = m_state.textAlign;
    double dx = 0;
    // Centred has both bits of 6 set and right-aligned only the 2, so the centred test must come
    // first. For a text 80 wide, dx is -40 centred, -80 right-aligned and 0 otherwise.
    if ((align & 6) == 6)
        dx = -width / 2;
    else if (align & 2)
        dx = -width;
    // With an ascent of 12 and a descent of 3, the baseline lies 12 below the point for top, on it
    // for 24 and 3 above it for 8. As with the horizontal bits, 24 contains 8 and is tested first.
    double baseline = metrics.ascent(); // top
    if ((align & 24) == 24)
        baseline = 0;
    else if (align & 8)
        baseline = -metrics.descent();

    m_painter.save();
    m_painter.resetTransform();
    // Moving the origin to the reference point makes the rotation below turn the text about that
    // point.
    m_painter.translate(at);
    // The escapement is in tenths of a degree counter-clockwise, while the painter turns clockwise
    // for positive angles: 900 becomes -90, and the text runs upwards.
    if (m_state.font.escapement != 0)
        m_painter.rotate(-static_cast<double>(m_state.font.escapement) / 10.0);
    if (m_state.bkMode == 2)
        m_painter.fillRect(QRectF(dx, baseline - metrics.ascent(), width, metrics.height()),
                           m_state.bkColor);
    m_painter.setFont(font);
    m_painter.setPen(m_state.textColor);
    m_painter.drawText(QPointF(dx, baseline), text);
    // Brings the mapping's transform back; ApplyTransform runs only when the mapping changes, so
    // the next shape would otherwise be drawn with the text's transform.
    m_painter.restore();
}

void Player::Bitmap(const MfRecord& r) {
    // Not normalized yet, because a negative width or height is what asks for mirroring further
    // down.
    QRectF dest(ToQ(r.points[0]), ToQ(r.points[1]));
    // Without a bitmap the record only fills its box, in black, in white or with the current
    // brush, as its raster operation says. Any other operation draws nothing.
    if (!r.bitmap) {
        const std::uint32_t rop = static_cast<std::uint32_t>(r.value);
        const QRectF box = dest.normalized();
        if (rop == 0x00000042)
            m_painter.fillRect(box, Qt::black);
        else if (rop == 0x00FF0062)
            m_painter.fillRect(box, Qt::white);
        else if (rop == 0x00F00021 && m_state.brush.style() != Qt::NoBrush)
            m_painter.fillRect(box, m_state.brush);
        return;
    }
    const Picture& p = *r.bitmap;
    QImage image(p.width, p.height, QImage::Format_RGB888);
    for (int y = 0; y < p.height; ++y) {
        // Each row is fetched by itself because QImage pads rows to a multiple of four bytes: 5
        // pixels take 15 bytes in a row of 16.
        uchar* row = image.scanLine(y);
        for (int x = 0; x < p.width; ++x) {
            const PcColor c = p.At(x, y);
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
    }
    // An empty source (none given, or all of it outside the bitmap) draws all of it.
    QRectF source(r.srcX, r.srcY, r.srcWidth, r.srcHeight);
    if (r.srcWidth <= 0 || r.srcHeight <= 0)
        source = QRectF(0, 0, p.width, p.height);
    // A negative destination size mirrors the bitmap.
    const bool flipX = dest.width() < 0;
    const bool flipY = dest.height() < 0;
    if (flipX || flipY)
        image = image.mirrored(flipX, flipY);
    // The source rectangle has to follow its pixels into the mirrored image. In a bitmap 100 wide,
    // columns 10 to 40 move to 60 to 90, so the left edge becomes 100 - 40 = 60.
    if (flipX)
        source.moveLeft(p.width - source.right());
    if (flipY)
        source.moveTop(p.height - source.bottom());
    m_painter.drawImage(dest.normalized(), image, source);
}

// The points a record must carry to be played; a record with fewer is skipped.
std::size_t PointsNeeded(MfKind kind) {
    // Play and its helpers index points without further checks on the strength of these numbers,
    // so a new kind that reads fixed points needs its entry here. Kinds under the default read no
    // points or check the number themselves.
    switch (kind) {
    case MfKind::SetWindowOrg:
    case MfKind::SetWindowExt:
    case MfKind::SetViewportOrg:
    case MfKind::SetViewportExt:
    case MfKind::MoveTo:
    case MfKind::LineTo:
        return 1;
    case MfKind::Rectangle:
    case MfKind::Ellipse:
    case MfKind::Bitmap:
        return 2;
    case MfKind::RoundRect:
        return 3;
    case MfKind::Arc:
    case MfKind::Chord:
    case MfKind::Pie:
        return 4;
    default:
        return 0;
    }
}

// NOLINTNEXTLINE(readability-function-size): one case per record kind
void Player::Play(const MfRecord& r) {
    const std::size_t n = r.points.size();
    // Once the budget is spent, state records are skipped too, as nothing more will be drawn.
    if (n < PointsNeeded(r.kind) || m_spent)
        return;
    switch (r.kind) {
    case MfKind::SetMapMode:
        m_state.mapping.mode = static_cast<int>(r.value);
        ApplyTransform();
        break;
    case MfKind::SetWindowOrg:
    case MfKind::SetWindowExt:
    case MfKind::SetViewportOrg:
    case MfKind::SetViewportExt: {
        MfMapping& m = m_state.mapping;
        const MfPoint p = r.points[0];
        if (r.kind == MfKind::SetWindowOrg)
            m.windowOrgX = p.x, m.windowOrgY = p.y;
        else if (r.kind == MfKind::SetWindowExt)
            m.windowExtX = p.x, m.windowExtY = p.y;
        else if (r.kind == MfKind::SetViewportOrg)
            m.viewportOrgX = p.x, m.viewportOrgY = p.y;
        else
            m.viewportExtX = p.x, m.viewportExtY = p.y;
        // Origins and extents arrive in separate records, and each takes effect at once for the
        // points that follow.
        ApplyTransform();
        break;
    }
    case MfKind::SaveDc:
        // Limits the memory that a long run of saves can take; a save beyond this depth is
        // ignored.
        if (m_saved.size() < 1024)
            m_saved.push_back(m_state);
        break;
    case MfKind::RestoreDc: {
        // Negative: that many states back; positive: the state of that number.
        const std::int64_t count = static_cast<std::int64_t>(m_saved.size());
        // With three states saved, -1 gives index 2 and leaves two on the stack, while 1 gives
        // index 0 and empties it. A value of 0 gives -1 and is skipped, as is any number beyond
        // what was saved.
        const std::int64_t keep = r.value < 0 ? count + r.value : r.value - 1;
        if (keep < 0 || keep >= count)
            break;
        m_state = m_saved[static_cast<std::size_t>(keep)];
        // The restored state leaves the stack together with all those saved after it.
        m_saved.resize(static_cast<std::size_t>(keep));
        ApplyTransform();
        break;
    }
    case MfKind::SetTextColor:
        m_state.textColor = ColorRefToQ(r.value);
        break;
    case MfKind::SetBkColor:
        m_state.bkColor = ColorRefToQ(r.value);
        break;
    case MfKind::SetBkMode:
        m_state.bkMode = static_cast<int>(r.value);
        break;
    case MfKind::SetTextAlign:
        m_state.textAlign = static_cast<int>(r.value);
        break;
    case MfKind::SetPolyFillMode:
        m_state.fillRule = r.value == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case MfKind::CreateObject:
        m_objects[r.value] = r.object;
        break;
    case MfKind::SelectObject:
        Select(r.value);
        break;
    case MfKind::DeleteObject:
        m_objects.erase(r.value);
        break;
    case MfKind::MoveTo:
        m_current = ToQ(r.points[0]);
        if (m_inPath)
            m_path.moveTo(m_current);
        break;
    case MfKind::LineTo: {
        const QPointF to = ToQ(r.points[0]);
        if (m_inPath) {
            // A path may begin with a line and no move before it. Without this, QPainterPath would
            // start the line at (0, 0).
            if (m_path.elementCount() == 0)
                m_path.moveTo(m_current);
            m_path.lineTo(to);
        } else {
            m_painter.setPen(m_state.pen);
            m_painter.drawLine(m_current, to);
        }
        m_current = to;
        break;
    }
    case MfKind::Polyline:
    case MfKind::PolylineTo:
    case MfKind::PolyBezier:
    case MfKind::PolyBezierTo: {
        if (n == 0)
            break;
        // The kinds that continue start at the current point and use every point as a target; the
        // others take their first point as the start and leave the current point alone.
        const bool from = r.kind == MfKind::PolylineTo || r.kind == MfKind::PolyBezierTo;
        const bool bezier = r.kind == MfKind::PolyBezier || r.kind == MfKind::PolyBezierTo;
        QPainterPath path;
        path.moveTo(from ? m_current : ToQ(r.points[0]));
        std::size_t i = from ? 0 : 1;
        if (bezier) {
            // Each curve takes three points, two controls and an end. A PolyBezier of 7 points is
            // a start and two curves; with 6 the last two points are left out.
            for (; i + 2 < n; i += 3)
                path.cubicTo(ToQ(r.points[i]), ToQ(r.points[i + 1]), ToQ(r.points[i + 2]));
        } else {
            for (; i < n; ++i)
                path.lineTo(ToQ(r.points[i]));
        }
        if (from)
            m_current = path.currentPosition();
        // Adding the new path whole would bring its opening move along and split the figure, so
        // its elements are copied from the second one on.
        if (m_inPath && from && m_path.elementCount() > 0) {
            // Continues the figure under construction.
            for (int e = 1; e < path.elementCount(); ++e) {
                const QPainterPath::Element el = path.elementAt(e);
                // Qt stores a curve as three elements in a row, the first marked CurveTo and
                // holding the first control point. All three are used here, hence the extra step
                // of 2.
                if (el.type == QPainterPath::CurveToElement && e + 2 < path.elementCount()) {
                    m_path.cubicTo(el, path.elementAt(e + 1), path.elementAt(e + 2));
                    e += 2;
                } else {
                    m_path.lineTo(el);
                }
            }
        } else {
            Open(path);
        }
        break;
    }
    case MfKind::Polygon:
    case MfKind::PolyPolygon:
    case MfKind::PolyPolyline: {
        QPainterPath path;
        path.setFillRule(m_state.fillRule);
        std::vector<std::uint32_t> counts = r.counts;
        // A polygon is played as a PolyPolygon with a single figure that takes all the points.
        if (r.kind == MfKind::Polygon)
            counts = {static_cast<std::uint32_t>(n)};
        std::size_t at = 0;
        for (std::uint32_t count : counts) {
            // A zero count or one that runs past the points ends the list, and the figures before
            // it are still drawn. With 7 points and counts 4 and 4, the second would need 8, so
            // only the first is drawn.
            if (count == 0 || at + count > n)
                break;
            QPolygonF polygon;
            for (std::uint32_t i = 0; i < count; ++i)
                polygon << ToQ(r.points[at + i]);
            if (r.kind == MfKind::PolyPolyline) {
                path.moveTo(polygon.first());
                for (const QPointF& p : polygon)
                    path.lineTo(p);
            } else {
                path.addPolygon(polygon);
                path.closeSubpath();
            }
            at += count;
        }
        if (r.kind == MfKind::PolyPolyline)
            Open(path);
        else
            Shape(path);
        break;
    }
    case MfKind::Rectangle:
    case MfKind::Ellipse:
    case MfKind::RoundRect: {
        // The third point of a rounded rectangle holds the full width and height of the corner
        // ellipse, so the radii are half of that.
        QPainterPath path;
        if (r.kind == MfKind::Rectangle)
            path.addRect(Box(r));
        else if (r.kind == MfKind::Ellipse)
            path.addEllipse(Box(r));
        else
            path.addRoundedRect(Box(r), std::abs(r.points[2].x) / 2, std::abs(r.points[2].y) / 2);
        Shape(path);
        break;
    }
    case MfKind::Arc:
        Open(ArcPath(r, r.kind));
        break;
    case MfKind::Chord:
    case MfKind::Pie:
        Shape(ArcPath(r, r.kind));
        break;
    case MfKind::Text:
        Text(r);
        break;
    case MfKind::BeginPath:
        // Starts afresh: whatever an earlier path collected and nobody painted is dropped.
        m_path = QPainterPath();
        m_inPath = true;
        break;
    case MfKind::EndPath:
        // The path itself is kept for a later fill or stroke record, while figures from here on
        // are painted directly again.
        m_inPath = false;
        break;
    case MfKind::CloseFigure:
        if (m_inPath)
            m_path.closeSubpath();
        break;
    case MfKind::FillPath:
    case MfKind::StrokePath:
    case MfKind::StrokeAndFillPath: {
        // Must be off before Shape is called, which would otherwise append the path to itself and
        // paint nothing.
        m_inPath = false;
        QPainterPath path = m_path;
        path.setFillRule(m_state.fillRule);
        Shape(path, r.kind != MfKind::StrokePath, r.kind != MfKind::FillPath);
        // Painting uses the path up; a second fill or stroke record finds it empty.
        m_path = QPainterPath();
        break;
    }
    case MfKind::Bitmap:
        Bitmap(r);
        break;
    }
}

} // namespace

// Fails when keepGoing returns false or the budget is spent, so a caller never gets a half-drawn
// picture as a success. An empty keepGoing is not asked, and drawing then runs to the end.
Result<QImage> RenderMetafile(const Metafile& metafile, const std::function<bool()>& keepGoing) {
    // Asked this often: a record's cost grows with its points, and a few hundred points
    // take the painter well under a frame.
    constexpr std::size_t kRecordsPerCheck = 64;
    constexpr std::size_t kPointsPerCheck = 2048;
    QImage image(metafile.width, metafile.height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and areas that no record draws on must come out white.
    image.fill(Qt::white);
    {
        // Lives in its own block so that its painter has finished with the image before the image
        // is handed back.
        Player player(metafile, image);
        std::size_t records = 0;
        std::size_t points = 0;
        for (const MfRecord& record : metafile.records) {
            // Whichever limit is reached first leads to the question, and both counts then start
            // again. It is asked between records only: one of 5000 points is played whole, and the
            // question comes before the next.
            if (keepGoing && (records >= kRecordsPerCheck || points >= kPointsPerCheck)) {
                if (!keepGoing())
                    return Fail(std::string(kDrawingStopped));
                records = 0;
                points = 0;
            }
            player.Play(record);
            // Asked right after the record, since the shape that passes the budget is itself left
            // out.
            if (player.Spent())
                return Fail("The metafile's shapes have more than " +
                            std::to_string(static_cast<long long>(kMaxOutlineWork)) +
                            " pixels of outline, more than a picture for the module can use");
            ++records;
            points += record.points.size();
        }
    }
    return image;
}

// Cannot be stopped and reports no failure: when the budget is spent, the rest of the records do
// nothing and the picture is returned as far as it got.
QImage RenderMetafile(const Metafile& metafile) {
    QImage image(metafile.width, metafile.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    Player player(metafile, image);
    for (const MfRecord& record : metafile.records)
        player.Play(record);
    return image;
}

} // namespace q7
