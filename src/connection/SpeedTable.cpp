/*
 * Finds a speed by exact text; a miss returns the caller's own view.
 */
#include "connection/SpeedTable.h"

namespace q7 {

SpeedEntry SpeedFromEntry(std::string_view text) {
    for (const SpeedEntry& entry : kSpeedTable)
        if (entry.text == text)
            return entry;
    return SpeedEntry{text, 0, 0};
}

} // namespace q7
