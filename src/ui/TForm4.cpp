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
    // Qt's minimum size is of the client area; the frame comes on top of it.
    setMinimumSize(rasterWidth, rasterHeight);
    resize(rasterWidth, rasterHeight);
    view->setGeometry(rect());
    view->show();
    show();
    raise();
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
        setMinimumSize(0, 0);
        emit closed(view);
    }
    event->accept();
}

} // namespace q7::ui
