#include "ui/TForm4.h"

#include "ui/ScreenView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace q7::ui {

TForm4::TForm4(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("TForm4");
    setWindowTitle("Simulated Screen");
    resize(870, 500);
}

void TForm4::TakeView(ScreenView* view, int rasterWidth, int rasterHeight,
                      std::optional<QPoint> at) {
    m_view = view;
    view->setParent(this);
    view->SetStretched(true);
    FitRaster(rasterWidth, rasterHeight);
    if (at) {
        // The client area centred on the drop; move() places the frame, which adds its
        // few pixels of border and title (not known before the window is shown).
        QRect placed(QPoint(0, 0), size());
        placed.moveCenter(*at);
        // Kept on the screen it was dropped on, title bar included.
        if (const QScreen* screen = QGuiApplication::screenAt(*at)) {
            const QRect room = screen->availableGeometry();
            placed.moveLeft(std::clamp(placed.left(), room.left(),
                                       std::max(room.left(), room.right() - placed.width())));
            placed.moveTop(std::clamp(placed.top(), room.top() + 30,
                                      std::max(room.top() + 30, room.bottom() - placed.height())));
        }
        move(placed.topLeft());
    }
    view->show();
    show();
    raise();
}

void TForm4::FollowRaster(int rasterWidth, int rasterHeight) {
    if (!m_view || rasterWidth <= 0 || rasterHeight <= 0)
        return;
    if (rasterWidth == m_rasterWidth && rasterHeight == m_rasterHeight)
        return;
    FitRaster(rasterWidth, rasterHeight);
}

void TForm4::FitRaster(int rasterWidth, int rasterHeight) {
    m_rasterWidth = rasterWidth;
    m_rasterHeight = rasterHeight;
    // Qt's minimum size is of the client area; the frame comes on top of it. The
    // minimum goes first so a smaller raster can shrink the window.
    setMinimumSize(rasterWidth, rasterHeight);
    resize(rasterWidth, rasterHeight);
    setWindowTitle(QString("Simulated Screen %1 x %2").arg(rasterWidth).arg(rasterHeight));
    m_view->setGeometry(rect());
}

void TForm4::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect()); // fills the client area, aspect ratio not kept
}

void TForm4::closeEvent(QCloseEvent* event) {
    if (m_view) {
        ScreenView* view = m_view;
        m_view = nullptr;
        m_rasterWidth = m_rasterHeight = 0;
        setMinimumSize(0, 0);
        setWindowTitle("Simulated Screen");
        emit closed(view);
    }
    event->accept();
}

} // namespace q7::ui
