#include "ui/PanelContext.h"

#include "platform/QtPictureLoader.h"

namespace q7::ui {

PictureLoader& PanelContext::Pictures() {
    static QtPictureLoader loader; // holds no state
    return loader;
}

} // namespace q7::ui
