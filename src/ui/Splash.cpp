#include "ui/Splash.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace q7::ui {

Splash::Splash(QWidget* parent) : QWidget(parent) {
    setObjectName("Splash");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Splash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 534 x 534 canvas, scaled down to fit and centred.
    const double side = std::min(width(), height());
    if (side < 20)
        return;
    p.translate((width() - side) / 2, (height() - side) / 2);
    p.scale(side / 534.0, side / 534.0);

    // The module's board.
    QLinearGradient board(0, 60, 0, 470);
    board.setColorAt(0, QColor(24, 86, 58));
    board.setColorAt(1, QColor(12, 52, 34));
    p.setPen(QPen(QColor(8, 30, 20), 3));
    p.setBrush(board);
    p.drawRoundedRect(QRectF(47, 70, 440, 360), 18, 18);
    // Header pins along the lower edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(212, 176, 72));
    for (int i = 0; i < 10; ++i)
        p.drawRect(QRectF(137 + i * 26, 404, 12, 18));

    // The panel with a picture on it.
    p.setBrush(QColor(10, 10, 14));
    p.drawRect(QRectF(87, 100, 360, 280));
    QLinearGradient sky(0, 112, 0, 368);
    sky.setColorAt(0, QColor(30, 90, 200));
    sky.setColorAt(1, QColor(120, 200, 255));
    p.setBrush(sky);
    p.drawRect(QRectF(99, 112, 336, 256));
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(QPointF(370, 170), 30, 30);
    p.setBrush(QColor(40, 140, 70));
    QPolygonF hills;
    hills << QPointF(99, 368) << QPointF(99, 300) << QPointF(180, 250) << QPointF(260, 310)
          << QPointF(330, 270) << QPointF(435, 330) << QPointF(435, 368);
    p.drawPolygon(hills);

    // The name, with a plain shadow. Its colours follow the palette, so it stays
    // readable on a dark window as on a light one.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QFont title = font();
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(dark ? QColor(0, 0, 0, 160) : QColor(0, 0, 0, 120));
    p.drawText(QRectF(3, 453, 534, 60), Qt::AlignCenter, "Q7 Trellon");
    p.setPen(dark ? QColor(150, 190, 255) : QColor(30, 60, 110));
    p.drawText(QRectF(0, 450, 534, 60), Qt::AlignCenter, "Q7 Trellon");
    QFont sub = font();
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(0, 20, 534, 40), Qt::AlignCenter, "serial command tool for display modules");
}

} // namespace q7::ui
