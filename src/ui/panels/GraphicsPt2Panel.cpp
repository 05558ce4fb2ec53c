// Placeholder until the "Graphics Pt2" panels arrive; the window adds its own groups of
// this page by itself.
#include "ui/panels/Panels.h"

namespace q7::ui {

void BuildGraphicsPt2Tab(QWidget*, PanelContext&) {}

} // namespace q7::ui
