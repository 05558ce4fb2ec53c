#pragma once
// The picture behind the instructions of the closed layout: a drawn display module
// with the tool's name, scaled to the room it has.

#include <QWidget>

namespace q7::ui {

class Splash : public QWidget {
    Q_OBJECT
  public:
    explicit Splash(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {534, 534}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace q7::ui
