#pragma once
// The four modem input lines a serial port can report, and how the window shows them.

#include <optional>
#include <string>

namespace q7 {

struct ModemLines {
    bool cts = false; // clear to send
    bool dsr = false; // data set ready
    bool dcd = false; // carrier detect
    bool ri = false;  // ring indicator

    friend bool operator==(const ModemLines&, const ModemLines&) = default;
};

// "CTS+ DSR- DCD+ RI-": each line with + when it is on and - when it is off, so the
// text reads the same without colour. Empty when the port cannot report them (a
// pseudo-terminal, a raw network bridge, a closed port).
std::string ModemLinesText(const std::optional<ModemLines>& lines);

} // namespace q7
