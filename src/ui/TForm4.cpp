#include "ui/TForm4.h"

#include "ui/ScreenView.h"

#include <QCloseEvent>

namespace q7::ui {

TForm4::TForm4(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("TForm4");
    setWindowTitle("Simulated Screen");
    resize(870, 500);
}

void TForm4::TakeView(ScreenView* view, int rasterWidth, int rasterHeight) {
    m_view = view;
    view->setParent(this);
    view->SetStretched(true);
    FitRaster(rasterWidth, rasterHeight);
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
        emit closed(view);
    }
    event->accept();
}

} // namespace q7::ui
