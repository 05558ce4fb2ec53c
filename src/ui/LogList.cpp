#include "ui/LogList.h"

#include "ui/FrameThrottle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace q7::ui {

namespace {

// Margins of the text inside the viewport, in pixels.
constexpr int kTop = 2;
constexpr int kLeft = 3;

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

LogList::LogList(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("LogList");
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    m_frame = new FrameThrottle([this] { Frame(); }, this);
    FontChanged();
    m_model.SetMeasure([this](std::string_view text) { return Measure(text); });
    UpdateRanges();
}

void LogList::FontChanged() {
    // Without kerning and ligatures a line is exactly as wide as its characters'
    // advances, so an ASCII line (every transaction's line) is measured by table
    // look-ups; shaping it costs a hundred times more and would be paid on every line.
    QFont plain = font();
    if (plain.kerning() || !(plain.styleStrategy() & QFont::PreferNoShaping)) {
        plain.setKerning(false);
        plain.setStyleStrategy(
            static_cast<QFont::StyleStrategy>(plain.styleStrategy() | QFont::PreferNoShaping));
        setFont(plain); // comes back here through the font change
        return;
    }
    const QFontMetrics metrics(plain);
    m_lineHeight = metrics.height() + 1;
    m_ascent = metrics.ascent();
    const QFontMetricsF exact(plain);
    for (std::size_t c = 0; c < m_advance.size(); ++c)
        m_advance[c] = exact.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    UpdateRanges();
    viewport()->update();
}

int LogList::Measure(std::string_view text) const {
    double width = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x80) // control characters and UTF-8 are shaped
            return QFontMetrics(font()).horizontalAdvance(ToQString(text));
        width += m_advance[c];
    }
    return static_cast<int>(std::lround(width));
}

int LogList::RowsInView() const {
    return std::max(1, (viewport()->height() - kTop) / m_lineHeight);
}

void LogList::UpdateRanges() {
    // The bar is an int: a log past two thousand million lines scrolls to that line.
    const auto lines = static_cast<long long>(m_model.Size());
    const int rows = RowsInView();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::clamp<long long>(lines - rows, 0, INT_MAX)));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, m_model.Widest() - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(m_lineHeight);
}

void LogList::Frame() {
    UpdateRanges();
    if (m_followEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    m_followEnd = false;
    viewport()->update();
}

void LogList::LogLine(std::string_view text) {
    m_model.Append(text);
    m_followEnd = true;
    m_frame->Request();
}

void LogList::RewriteLastLine(std::string_view text) {
    m_model.ReplaceLast(text); // appends to an empty log
    m_followEnd = true;
    m_frame->Request();
}

void LogList::ClearLog() {
    m_model.Clear();
    m_frame->Request();
}

QString LogList::CopyText() const {
    return QString::fromStdString(m_model.CopyText());
}

void LogList::ShowPending() {
    m_frame->Flush();
}

void LogList::ScrollLines(int lines) {
    ShowPending();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + lines);
}

long long LogList::LineAt(QPoint viewportPoint) const {
    if (viewportPoint.y() < kTop)
        return -1;
    const long long line =
        verticalScrollBar()->value() + (viewportPoint.y() - kTop) / m_lineHeight;
    return line < static_cast<long long>(m_model.Size()) ? line : -1;
}

void LogList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QRect exposed = event->rect();
    const long long top = verticalScrollBar()->value();
    const long long first = top + std::max(0, (exposed.top() - kTop) / m_lineHeight);
    const long long last = std::min(static_cast<long long>(m_model.Size()) - 1,
                                    top + (exposed.bottom() - kTop) / m_lineHeight);
    const int x = kLeft - horizontalScrollBar()->value();
    for (long long i = first; i <= last; ++i) {
        const int y = kTop + static_cast<int>(i - top) * m_lineHeight + m_ascent;
        painter.drawText(x, y, ToQString(m_model.Line(static_cast<std::size_t>(i))));
    }
}

void LogList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A view at the end stays at the end.
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    UpdateRanges();
    if (atEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FontChanged();
}

void LogList::scrollContentsBy(int, int) {
    viewport()->update();
}

} // namespace q7::ui
