#pragma once
// What a tab builder gets from the main window: the part it sends through
// (PanelSender) and the part it finds its neighbours by (PanelShell).
//
// Each tab has a builder, defined in src/ui/panels/<TabName>Panel.cpp:
//     void BuildGeneralTab(QWidget* page, PanelContext& ctx);
// The page is an empty QWidget (already named and captioned); the builder gives it a
// layout and its group boxes. The window builds the 14 tabs in their order.
//
// Controls the window finds by object name (connect their handlers to clicked(), so
// that the window can set them with signals blocked and send nothing):
//   SpeedButton1 "Display on", SpeedButton2 "Power  On", SpeedButton3 "Backlight on",
//   SpeedButton4 "Touch on", SpeedButton5 "New Fmt Images" (checkable, checked = down).
// The window's own "Device Status" boxes, for panels that tick them:
//   CheckBoxUsd, CheckBoxFat, CheckBoxRaw, CheckBoxProtectedFat, CheckBoxV2Images,
//   CheckBoxOnly1stLineIndented.

#include "ui/PanelSender.h"
#include "ui/PanelShell.h"

namespace q7::ui {

class PanelContext : public PanelSender, public PanelShell {};

} // namespace q7::ui
