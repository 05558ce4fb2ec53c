#pragma once
// Opens the port and checks that a module answers the autobaud byte.

#include "link/Engine.h"

#include <string>

namespace q7 {

// Error codes besides the system's error numbers.
inline constexpr int kErrorNoAutobaud = -11;
inline constexpr int kErrorGetCommState = -12;
inline constexpr int kErrorSetCommState = -13;

struct OpenCommResult {
    bool ok = false;
    int error = 0;         // system error number, or one of the codes above
    std::string errorText; // the system's text for a failed open
};

// Up to 5 attempts: open, settings, 1000 ms settle, "U" through sendcmd, 75 ms; a
// failed attempt closes the port and pauses 500 ms. A failed open stops at once.
OpenCommResult OpenComm(Engine& engine, const std::string& portName, int baud);

} // namespace q7
