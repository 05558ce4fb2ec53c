#pragma once
// Shows the simulated panel: one screen pixel per panel pixel at the top left, or
// stretched over the whole view (nearest neighbour). With the whole-number zoom the
// stretch is the largest whole factor that fits instead, centred, so every panel
// pixel is the same size. Dragging it out of the main
// window and letting go outside tears it off. A change of the panel repaints at the
// next frame, so a script that draws on every command repaints 60 times a second, not
// once a command.

#include "sim/SimPanel.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace q7::ui {

class FrameThrottle;

class ScreenView : public QWidget {
    Q_OBJECT
  public:
    explicit ScreenView(const SimPanel& panel, QWidget* parent = nullptr);

    void SetStretched(bool stretched);
    bool Stretched() const { return m_stretched; }
    // The user's choice: a stretched view keeps to whole factors.
    void SetWholeZoom(bool wholeZoom);
    bool WholeZoomOn() const { return m_wholeZoom; }
    // The raster as an image (rebuilt when the panel changed).
    const QImage& Image();
    // The panel changed: the image is stale now, the view repaints at the next frame.
    void PanelChanged();

    // Where the view draws the raster: its own size at the top left, the whole view
    // when stretched, or the largest whole zoom that fits, centred.
    QRect RasterRect() const;

  signals:
    // A drag of the view ended outside the main window, at globalPos.
    void tearOff(QPoint globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    const SimPanel& m_panel;
    FrameThrottle* m_frame = nullptr;
    QImage m_image;
    bool m_dirty = true;
    bool m_stretched = false;
    bool m_wholeZoom = false;
    bool m_dragging = false;
    QPoint m_pressAt;
};

} // namespace q7::ui
