#pragma once
// Tooltips for controls whose caption alone does not say what they do: the raw card
// address fields, the card transfer options and the test and diagnostic buttons. Kept
// in one table, matched by caption or object name, so the panels stay as they are; a
// control that already has a tooltip keeps its own.

class QWidget;

namespace q7::ui {

// Gives every matching child of root that has no tooltip yet its tip; returns how many
// got one.
int ApplyTooltips(QWidget* root);

} // namespace q7::ui
