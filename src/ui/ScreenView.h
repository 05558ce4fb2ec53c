#pragma once
// Shows the simulated panel: one screen pixel per panel pixel at the top left, or
// stretched over the whole view (nearest neighbour). Dragging it out of the main
// window and letting go outside tears it off.

#include "sim/SimPanel.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace q7::ui {

class ScreenView : public QWidget {
    Q_OBJECT
  public:
    ScreenView(const SimPanel& panel, QWidget* parent = nullptr);

    void SetStretched(bool stretched);
    bool Stretched() const { return m_stretched; }
    // The raster as an image (rebuilt when the panel changed).
    const QImage& Image();
    void PanelChanged();

  signals:
    // A drag of the view ended outside the main window.
    void tearOff();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    const SimPanel& m_panel;
    QImage m_image;
    bool m_dirty = true;
    bool m_stretched = false;
    bool m_dragging = false;
    QPoint m_pressAt;
};

} // namespace q7::ui
