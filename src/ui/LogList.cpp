#include "ui/LogList.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace q7::ui {

LogList::LogList(QWidget* parent) : QWidget(nullptr) {
    setObjectName("LogList");
    m_area = new QScrollArea(parent);
    m_area->setObjectName("LogScrollBox");
    m_area->setWidgetResizable(false);
    m_area->setBackgroundRole(QPalette::Base);
    m_area->setWidget(this);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    const QFontMetrics metrics(font());
    m_lineHeight = metrics.height() + 1;
    m_model.SetMeasure([this](std::string_view text) {
        return QFontMetrics(font()).horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    Resize();
}

void LogList::Resize() {
    const int height = m_model.ListHeight(m_lineHeight);
    // The list is never narrower than its area, so the background fills the view.
    const int width = std::max(m_model.Widest(), m_area->viewport()->width());
    resize(width, height);
}

void LogList::LogLine(std::string_view text) {
    m_model.Append(text);
    Resize();
    QScrollBar* bar = m_area->verticalScrollBar();
    bar->setMaximum(std::max(0, height() - m_area->viewport()->height()));
    bar->setValue(height() - m_area->viewport()->height());
    update();
}

void LogList::RewriteLastLine(std::string_view text) {
    if (m_model.Lines().empty()) {
        LogLine(text);
        return;
    }
    m_model.ReplaceLast(text);
    Resize();
    update();
}

void LogList::ClearLog() {
    m_model.Clear();
    update();
}

QString LogList::CopyText() const {
    return QString::fromStdString(m_model.CopyText());
}

void LogList::ScrollLines(int lines) {
    QScrollBar* bar = m_area->verticalScrollBar();
    bar->setValue(bar->value() + lines * m_lineHeight);
}

void LogList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const auto& lines = m_model.Lines();
    const QRect exposed = event->rect();
    const int first = std::max(0, (exposed.top() - 2) / m_lineHeight);
    const int last =
        std::min(static_cast<int>(lines.size()) - 1, exposed.bottom() / m_lineHeight + 1);
    painter.setPen(palette().color(QPalette::Text));
    const int ascent = QFontMetrics(font()).ascent();
    for (int i = first; i <= last; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        painter.drawText(3, 2 + i * m_lineHeight + ascent,
                         QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
}

} // namespace q7::ui
