#include "ui/PanelSender.h"

#include "platform/QtPictureLoader.h"

namespace q7::ui {

PictureLoader& PanelSender::Pictures() {
    static QtPictureLoader loader; // holds no state
    return loader;
}

} // namespace q7::ui
