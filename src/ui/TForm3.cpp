#include "ui/TForm3.h"

namespace q7::ui {

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setObjectName("TForm3");
    setWindowTitle("Image Set");
}

} // namespace q7::ui
