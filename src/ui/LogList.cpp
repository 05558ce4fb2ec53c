/*
 * Shows the log kept in a LogModel as rows of text and feeds an optional live file. A new or
 * rewritten line reaches the model and the file at once, while the scroll bars and the picture
 * wait for Frame(), which the throttle calls. Code that works from the bars' positions therefore
 * calls ShowPending() first. The vertical bar's value is the index of the top line, and painting,
 * hit testing and selection count from it. SetScroll() and the vertical range change raise
 * m_ownScroll, which keeps scrollContentsBy() from taking them for the user's scrolling.
 */
#include "ui/LogList.h"

#include "ui/FrameThrottle.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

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
    // Fills the advance table before the model gets Measure(); with the table still at zero, each
    // ASCII line would measure 0 pixels wide.
    FontChanged();
    m_model.SetMeasure([this](std::string_view text) { return Measure(text); });
    m_model.SetSpill(std::make_unique<TemporaryFileSpill>(), kBlocksInMemory);
    UpdateRanges();
}

void LogList::FontChanged() {
    // Without kerning and ligatures a line is exactly as wide as its characters'
    // advances, so an ASCII line (every transaction's line) is measured by table
    // look-ups; shaping it costs a hundred times more and would be paid on every line.
    QFont plain = font();
    // The second pass finds both properties set and falls through, so the recursion ends after one
    // step.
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
    // Fractional advances, because rounding each character would add up: 80 characters of 7.4
    // pixels are 592 wide, but 560 when rounded one by one. Measure() rounds once, at the end.
    const QFontMetricsF exact(plain);
    for (std::size_t c = 0; c < m_advance.size(); ++c)
        m_advance[c] = exact.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    UpdateRanges();
    viewport()->update();
}

// Adds up table entries and gives up at the first byte outside the plain ASCII range, measuring
// the whole text again through the font. The partial sum is dropped then, since a UTF-8 character
// spans several bytes and has no entry in the table.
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
    // With a viewport 100 pixels high and lines of 16, (100 - 2) / 16 gives 6 rows; a row cut off
    // at the bottom does not count. The minimum of 1 keeps a page step in a viewport lower than
    // one line.
    return std::max(1, (viewport()->height() - kTop) / m_lineHeight);
}

int LogList::TimeWidth() const {
    // The sample has the shape of the prefix that ShownText() puts before a line, with its blank.
    return m_showTimes ? Measure("00:00:00.000 ") : 0;
}

void LogList::SetScroll(int value) {
    // The former value is put back instead of false, because calls can nest: a range change in
    // UpdateRanges() can show or hide a bar, which resizes the viewport and leads through
    // resizeEvent() to ScrollToEnd(). Clearing the flag there would make the rest of the outer
    // change look like the user's.
    const bool was = m_ownScroll;
    m_ownScroll = true;
    verticalScrollBar()->setValue(value);
    m_ownScroll = was;
}

void LogList::ScrollToEnd() {
    SetScroll(verticalScrollBar()->maximum());
}

void LogList::UpdateRanges() {
    // The bar is an int: a log past two thousand million lines scrolls to that line.
    const auto lines = static_cast<long long>(m_model.Size());
    const int rows = RowsInView();
    QScrollBar* vertical = verticalScrollBar();
    const bool was = m_ownScroll;
    m_ownScroll = true; // a shorter range moves the value: not the user's doing
    vertical->setRange(0, static_cast<int>(std::clamp<long long>(lines - rows, 0, INT_MAX)));
    m_ownScroll = was;
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, m_model.Widest() + TimeWidth() - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(m_lineHeight);
}

void LogList::Frame() {
    // The range comes first: ScrollToEnd() goes to the bar's maximum, and an old one would stop
    // short of the lines just added.
    UpdateRanges();
    if (m_follow)
        ScrollToEnd();
    viewport()->update();
}

void LogList::LogLine(std::string_view text, std::uint32_t msOfDay, const LineFields* fields) {
    // The model takes the line before the file does. If the write fails, the line is still in the
    // log, and a message logged by a handler of liveFileFailed lands after it.
    m_model.Append(text, msOfDay, fields);
    WriteLive(text, msOfDay, false);
    m_frame->Request();
}

void LogList::RewriteLastLine(std::string_view text, std::uint32_t msOfDay,
                              const LineFields* fields) {
    // Read before ReplaceLast(), which leaves the log non-empty either way. After ClearLog() the
    // file still holds earlier lines, so the first progress line has to be appended there and must
    // not replace one of them.
    const bool wasEmpty = m_model.Empty();
    m_model.ReplaceLast(text, msOfDay, fields); // appends to an empty log
    WriteLive(text, msOfDay, !wasEmpty);
    m_frame->Request();
}

void LogList::SetLiveFile(std::optional<LiveLogFile> file) {
    m_liveFile = std::move(file);
}

void LogList::WriteLive(std::string_view text, std::uint32_t msOfDay, bool rewrite) {
    if (!m_liveFile)
        return;
    // Declared outside the block because `text` is made to point into it and is read by the write
    // below.
    std::string shown;
    if (m_showTimes) {
        shown = TimeOfDayText(msOfDay) + ' ';
        shown += text;
        text = shown;
    }
    const Status written = rewrite ? m_liveFile->ReplaceLast(text) : m_liveFile->Append(text);
    if (written)
        return;
    // Stopped before anyone is told: the message is logged too, and must not come here.
    m_liveFile.reset();
    emit liveFileFailed(QString::fromStdString(written.Message()));
}

void LogList::ClearLog() {
    m_model.Clear();
    if (m_liveFile)
        m_liveFile->ForgetLast();
    // The old index would point at whatever line is logged there next. An empty view counts as
    // being at its end, so following starts again even if the user had scrolled up.
    m_selected = -1;
    m_follow = true;
    m_frame->Request();
}

void LogList::SetShowTimes(bool show) {
    // WriteLive() reads this flag too, so lines written to the live file from now on change with
    // it; those already written stay as they are.
    m_showTimes = show;
    UpdateRanges();
    viewport()->update();
}

QString LogList::ShownText(std::size_t line) const {
    QString text = ToQString(m_model.Line(line));
    if (m_showTimes)
        text.prepend(QString::fromStdString(TimeOfDayText(m_model.TimeOfLine(line))) + ' ');
    return text;
}

void LogList::SelectLine(long long line) {
    if (line < 0 || line >= static_cast<long long>(m_model.Size())) {
        m_selected = -1;
        viewport()->update();
        return;
    }
    m_selected = line;
    // Brings in lines logged since the last frame; without it the bar's old maximum would cap the
    // scroll before a new line comes into view.
    ShowPending();
    QScrollBar* bar = verticalScrollBar();
    const int rows = RowsInView();
    if (line < bar->value())
        SetScroll(static_cast<int>(std::min<long long>(line, INT_MAX)));
    else if (line >= bar->value() + rows)
        SetScroll(static_cast<int>(std::min<long long>(line - rows + 1, INT_MAX)));
    // SetScroll() leaves the follow mode alone, so it is worked out here: a selection that moves
    // the view off the end stops new lines from carrying it away.
    m_follow = bar->value() == bar->maximum();
    viewport()->update();
}

QString LogList::SelectedText() const {
    if (m_selected < 0 || m_selected >= static_cast<long long>(m_model.Size()))
        return {};
    return ShownText(static_cast<std::size_t>(m_selected));
}

void LogList::CopySelected() const {
    if (m_selected >= 0)
        QApplication::clipboard()->setText(SelectedText());
}

bool LogList::Find(const QString& text, bool forward) {
    if (m_model.Empty() || text.isEmpty())
        return false;
    const std::size_t n = m_model.Size();
    std::size_t from = 0;
    if (m_selected >= 0)
        from = forward ? (static_cast<std::size_t>(m_selected) + 1) % n
                       : (static_cast<std::size_t>(m_selected) + n - 1) % n;
    else if (!forward)
        from = n - 1;
    // A named variable, since the view passed to the model points into its bytes.
    const QByteArray needle = text.toUtf8();
    const long long found =
        m_model.Find(std::string_view(needle.constData(), static_cast<std::size_t>(needle.size())),
                     from, forward);
    if (found < 0)
        return false;
    SelectLine(found);
    return true;
}

void LogList::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // The right button selects as well, so that the context menu copies the line under the
    // pointer. A click beside the lines gives -1 and clears the selection. No scrolling is needed,
    // as the line is already in view, and the follow mode stays as it was.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        const long long line = LineAt(event->position().toPoint());
        m_selected = line;
        viewport()->update();
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void LogList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelected();
        return;
    }
    const long long last = static_cast<long long>(m_model.Size()) - 1;
    switch (event->key()) {
    case Qt::Key_Up:
        if (m_selected > 0)
            SelectLine(m_selected - 1);
        return;
    case Qt::Key_Down:
        if (m_selected < last)
            SelectLine(m_selected + 1);
        return;
    case Qt::Key_End:
        SelectLine(last);
        return;
    case Qt::Key_Home:
        SelectLine(last >= 0 ? 0 : -1);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void LogList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyLine = menu.addAction("Copy Line");
    copyLine->setEnabled(m_selected >= 0);
    connect(copyLine, &QAction::triggered, this, [this] { CopySelected(); });
    menu.exec(event->globalPos());
}

QString LogList::CopyText() const {
    return QString::fromStdString(m_model.CopyText());
}

void LogList::ShowPending() {
    m_frame->Flush();
}

void LogList::ScrollLines(int lines) {
    // Flushed first, because a waiting frame could scroll to the end afterwards and undo this
    // move.
    ShowPending();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + lines); // the user's scroll: it decides the follow mode
}

long long LogList::LineAt(QPoint viewportPoint) const {
    // Division truncates towards zero, so a point in the top margin would otherwise count as the
    // first row.
    if (viewportPoint.y() < kTop)
        return -1;
    const long long line = verticalScrollBar()->value() + (viewportPoint.y() - kTop) / m_lineHeight;
    return line < static_cast<long long>(m_model.Size()) ? line : -1;
}

void LogList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QRect exposed = event->rect();
    const long long top = verticalScrollBar()->value();
    // Only rows touching the exposed rectangle are drawn. With lines of 16 pixels, an exposed
    // strip from y 34 to 65 gives rows 2 to 3 below the top line. The row cut off at the bottom is
    // included, unlike in RowsInView().
    const long long first = top + std::max(0, (exposed.top() - kTop) / m_lineHeight);
    const long long last = std::min(static_cast<long long>(m_model.Size()) - 1,
                                    top + (exposed.bottom() - kTop) / m_lineHeight);
    const int x = kLeft - horizontalScrollBar()->value();
    for (long long i = first; i <= last; ++i) {
        const int rowTop = kTop + static_cast<int>(i - top) * m_lineHeight;
        const bool selected = i == m_selected;
        if (selected) {
            painter.fillRect(QRect(0, rowTop, viewport()->width(), m_lineHeight),
                             palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
        }
        // drawText() takes the baseline, hence the ascent added to the top of the row.
        painter.drawText(x, rowTop + m_ascent, ShownText(static_cast<std::size_t>(i)));
        if (selected)
            painter.setPen(palette().color(QPalette::Text));
    }
}

void LogList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A view at the end stays at the end.
    UpdateRanges();
    if (m_follow)
        ScrollToEnd();
}

void LogList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FontChanged();
}

// The distances are ignored and the base class is not called: the vertical one counts lines, not
// pixels, so the viewport is repainted instead of shifted.
void LogList::scrollContentsBy(int, int) {
    // Scrolled by the user: back at the end it follows again, anywhere else it stays.
    if (!m_ownScroll)
        m_follow = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    viewport()->update();
}

} // namespace q7::ui
