#pragma once
// A colour parameter of a command panel: a small filled rectangle. Releasing a mouse
// button over it opens the colour dialog (through the prompts) with its colour
// preselected; a confirmed choice becomes its colour, a cancelled one changes nothing.

#include "link/Color.h"
#include "link/Services.h"

#include <QWidget>

namespace q7::ui {

class ColorSwatch : public QWidget {
    Q_OBJECT
  public:
    explicit ColorSwatch(Prompts& prompts, PcColor initial = {}, QWidget* parent = nullptr);

    PcColor Color() const { return m_color; }
    void SetColor(PcColor color);
    QSize sizeHint() const override { return {32, 20}; }

  signals:
    void colorChanged(q7::PcColor color);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Prompts& m_prompts;
    PcColor m_color;
};

} // namespace q7::ui
