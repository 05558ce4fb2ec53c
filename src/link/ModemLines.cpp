/*
 * Builds the status text in a fixed order, or an empty string when no states are given.
 */
#include "link/ModemLines.h"

namespace q7 {

std::string ModemLinesText(const std::optional<ModemLines>& lines) {
    if (!lines)
        return {};
    const auto mark = [](bool on) { return on ? '+' : '-'; };
    std::string text;
    // The finished text is 18 characters long.
    text.reserve(20);
    text += "CTS";
    text += mark(lines->cts);
    text += " DSR";
    text += mark(lines->dsr);
    text += " DCD";
    text += mark(lines->dcd);
    text += " RI";
    text += mark(lines->ri);
    return text;
}

} // namespace q7
