// Placeholder until the "Fat" panels arrive; the window adds its own groups of
// this page by itself.
#include "ui/panels/Panels.h"

namespace q7::ui {

void BuildFatTab(QWidget*, PanelContext&) {}

} // namespace q7::ui
