// Placeholder until the "Graphics Pt1" panels arrive; the window adds its own groups of
// this page by itself.
#include "ui/panels/Panels.h"

namespace q7::ui {

void BuildGraphicsPt1Tab(QWidget*, PanelContext&) {}

} // namespace q7::ui
