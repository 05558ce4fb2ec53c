/*
 * Maps a 64-bit position and maximum onto the fixed steps of a progress bar and colours it by
 * style sheet. Both setters store their value and then redraw through Show, so they may come in
 * either order. The values are kept even when there is no bar to show them.
 */
#include "ui/BarProgress.h"

namespace q7::ui {

QString ProgressStyle(ProgressColour colour) {
    const char* rgb = colour == ProgressColour::Red ? "#ff0000" : "#00ff00";
    // A styled chunk needs a styled groove too, or some styles draw neither.
    return QString("QProgressBar { border: 1px solid #808080; background: #ffffff; "
                   "text-align: center; } QProgressBar::chunk { background-color: %1; }")
        .arg(rgb);
}

BarProgress::BarProgress(QProgressBar* bar) : m_bar(bar) {
    if (!m_bar)
        return;
    m_bar->setRange(0, kSteps);
    m_bar->setValue(0);
    m_bar->setStyleSheet(ProgressStyle(m_colour));
}

void BarProgress::SetMaximum(std::int64_t maximum) {
    m_maximum = maximum;
    Show();
}

void BarProgress::SetPosition(std::int64_t position) {
    m_position = position;
    Show();
}

void BarProgress::SetColour(ProgressColour colour) {
    // An unchanged colour skips the costly restyling, unless the bar has lost its style sheet.
    if (colour == m_colour && m_bar && !m_bar->styleSheet().isEmpty())
        return;
    m_colour = colour;
    if (m_bar)
        m_bar->setStyleSheet(ProgressStyle(colour));
}

void BarProgress::Show() {
    if (m_bar)
        m_bar->setValue(ProgressStep(m_position, m_maximum, kSteps));
}

} // namespace q7::ui
