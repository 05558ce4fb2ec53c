#pragma once
// "Simulated Screen": the torn-off screen view, stretched to the window's client
// size. Closing it gives the view back.

#include <QWidget>

namespace q7::ui {

class ScreenView;

class TForm4 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm4(QWidget* parent = nullptr);

    // Takes the view, sizes the client area to the raster and shows the window; it
    // cannot be made smaller than the raster.
    void TakeView(ScreenView* view, int rasterWidth, int rasterHeight);
    ScreenView* View() const { return m_view; }

  signals:
    // The view is to go back; the receiver re-parents it.
    void closed(q7::ui::ScreenView* view);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    ScreenView* m_view = nullptr;
};

} // namespace q7::ui
