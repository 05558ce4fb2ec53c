/*
 * Paints a colour as an outlined rectangle and lets a click replace it. The click and outside
 * callers both go through SetColor, which repaints and emits the signal only on a real change.
 */
#include "ui/ColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace q7::ui {

ColorSwatch::ColorSwatch(Prompts& prompts, PcColor initial, QWidget* parent)
    : QWidget(parent), m_prompts(prompts), m_color(initial) {
    setMinimumSize(24, 16);
    setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::SetColor(PcColor color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged(color);
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(Qt::black));
    painter.setBrush(QColor(m_color.r, m_color.g, m_color.b));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so without
    // this its right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release over the swatch counts, as with a button.
    if (!rect().contains(event->position().toPoint()))
        return;
    if (const auto chosen = m_prompts.ChooseColor(m_color))
        SetColor(*chosen);
}

} // namespace q7::ui
