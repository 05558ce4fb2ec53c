#include "ui/PanelSender.h"

#include "link/Engine.h"
#include "platform/QtPictureLoader.h"

namespace q7::ui {

PictureLoader& PanelSender::Pictures() {
    static QtPictureLoader loader;
    // A metafile that takes long to draw leaves the window live, and Stop or closing the
    // window ends it.
    Engine& engine = GetEngine();
    loader.SetKeepGoing([&engine] {
        engine.ProcessEvents();
        return !engine.StopRequested();
    });
    return loader;
}

} // namespace q7::ui
