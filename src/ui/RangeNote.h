#pragma once
// A number typed outside a field's range is put back to the field's last value when
// the field loses focus; this says so, so that a test does not run with 20 files when
// the user typed 2.

#include <QString>

#include <optional>

class QSpinBox;

namespace q7::ui {

// The note for a field about to lose focus, or nothing when its text is a value it
// takes. Named after the field's label (or its object name).
std::optional<QString> OutOfRangeNote(const QSpinBox& field);

} // namespace q7::ui
