#pragma once
// "Simulated Screen": the torn-off screen view, stretched to the window's client
// size. Closing it gives the view back.

#include <QPoint>
#include <QWidget>

#include <optional>

namespace q7::ui {

class ScreenView;

class TForm4 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm4(QWidget* parent = nullptr);

    // Takes the view, sizes the client area to the raster and shows the window, centred
    // on `at` (where the view was dropped) when given; it cannot be made smaller than
    // the raster. The title names the panel size.
    void TakeView(ScreenView* view, int rasterWidth, int rasterHeight,
                  std::optional<QPoint> at = std::nullopt);
    ScreenView* View() const { return m_view; }
    // The raster took a new size while torn off (a new Open, an orientation change):
    // the window is sized to it again as at tearing off. The same size keeps
    // whatever size the user gave the window.
    void FollowRaster(int rasterWidth, int rasterHeight);

  signals:
    // The view is to go back; the receiver re-parents it.
    void closed(q7::ui::ScreenView* view);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void FitRaster(int rasterWidth, int rasterHeight);

    ScreenView* m_view = nullptr;
    int m_rasterWidth = 0;
    int m_rasterHeight = 0;
};

} // namespace q7::ui
