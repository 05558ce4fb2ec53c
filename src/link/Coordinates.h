#pragma once
// The check that a value fits its coordinate field (protocol/FieldWidths.h) before it is
// encoded: a value too wide keeps only its low bits and draws somewhere else (450 on a
// one-byte field arrives as 194).

#include "protocol/FieldWidths.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace q7 {

struct CoordinateField {
    std::string_view caption; // the field as the user sees it: "Start y", "Radius"
    long value;
    Axis axis;
};

// The message for the first field whose value is outside 0 to its maximum, naming the
// field and its range; nothing when every value fits.
inline std::optional<std::string> CoordinateRefusal(std::span<const CoordinateField> fields,
                                                    int deviceClass) {
    for (const CoordinateField& field : fields) {
        const long max = CoordinateMax(field.axis, deviceClass);
        if (field.value >= 0 && field.value <= max)
            continue;
        return "\"" + std::string(field.caption) + "\" must be from 0 to " + std::to_string(max) +
               " on this module, not " + std::to_string(field.value) + "; nothing was sent";
    }
    return std::nullopt;
}

inline std::optional<std::string> CoordinateRefusal(std::initializer_list<CoordinateField> fields,
                                                    int deviceClass) {
    return CoordinateRefusal(std::span<const CoordinateField>(fields.begin(), fields.size()),
                             deviceClass);
}

} // namespace q7
