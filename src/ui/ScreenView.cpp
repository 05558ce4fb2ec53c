/*
 * Paints the simulated panel from a cached image and turns a drag that ends past the window's
 * frame into a tearOff signal. A panel change marks the cache stale and asks the throttle for a
 * repaint; Image() copies the pixels when it is next called. The stretch and whole-zoom flags
 * decide where the raster lands.
 */
#include "ui/ScreenView.h"

#include "ui/FrameThrottle.h"
#include "ui/MagnifyLayout.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace q7::ui {

ScreenView::ScreenView(const SimPanel& panel, QWidget* parent) : QWidget(parent), m_panel(panel) {
    setObjectName("ScreenView");
    // Qt does not clear the background for an opaque widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frame = new FrameThrottle([this] { update(); }, this);
}

void ScreenView::SetStretched(bool stretched) {
    m_stretched = stretched;
    update();
}

void ScreenView::SetWholeZoom(bool wholeZoom) {
    m_wholeZoom = wholeZoom;
    update();
}

void ScreenView::PanelChanged() {
    m_dirty = true;
    m_frame->Request();
}

const QImage& ScreenView::Image() {
    if (m_dirty || m_image.width() != m_panel.Width() || m_image.height() != m_panel.Height()) {
        const int w = m_panel.Width();
        const int h = m_panel.Height();
        m_image = QImage(w, h, QImage::Format_RGB888);
        // A panel pixel is the image's red, green and blue bytes: rows copy whole.
        static_assert(sizeof(PcColor) == 3);
        const auto& pixels = m_panel.Pixels();
        // QImage pads its rows to four bytes: 5 pixels are 15 bytes in a 16-byte row, so one copy
        // of the whole raster would shear.
        for (int y = 0; y < h; ++y)
            std::memcpy(m_image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * w,
                        static_cast<std::size_t>(w) * sizeof(PcColor));
        m_dirty = false;
    }
    return m_image;
}

void ScreenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QImage& image = Image();
    if (image.isNull())
        return;
    if (m_stretched) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(RasterRect(), image);
    } else {
        painter.drawImage(QPoint(0, 0), image);
    }
}

QRect ScreenView::RasterRect() const {
    const int wr = m_panel.Width();
    const int hr = m_panel.Height();
    if (!m_stretched || wr <= 0 || hr <= 0)
        return QRect(0, 0, std::max(wr, 0), std::max(hr, 0));
    if (!m_wholeZoom)
        return rect();
    const int zoom = WholeZoom(wr, hr, width(), height());
    const int w = wr * zoom;
    const int h = hr * zoom;
    // At zoom 3 a 100 x 50 raster in a 350 x 400 view sits at (25, 125), sized 300 x 150.
    return QRect(std::max(0, (width() - w) / 2), std::max(0, (height() - h) / 2), w, h);
}

void ScreenView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->globalPosition().toPoint();
        m_dragging = false;
    }
}

void ScreenView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) &&
        (event->globalPosition().toPoint() - m_pressAt).manhattanLength() >=
            QApplication::startDragDistance()) {
        m_dragging = true;
        setCursor(Qt::DragMoveCursor);
    }
}

void ScreenView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    unsetCursor();
    // This is the window the view sits in now, which after a tear-off is the screen window.
    const QWidget* home = window();
    if (!home->frameGeometry().contains(event->globalPosition().toPoint()))
        emit tearOff(event->globalPosition().toPoint());
}

} // namespace q7::ui
