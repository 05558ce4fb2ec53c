// Placeholder until the "Sound" panels arrive; the window adds its own groups of
// this page by itself.
#include "ui/panels/Panels.h"

namespace q7::ui {

void BuildSoundTab(QWidget*, PanelContext&) {}

} // namespace q7::ui
