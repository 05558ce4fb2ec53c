#pragma once
// The image-set selection dialog; created at start-up, filled by its own panel.

#include <QDialog>

namespace q7::ui {

class TForm3 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* parent = nullptr);
};

} // namespace q7::ui
