#pragma once
// Opens the port and checks that a module answers the autobaud byte.

#include "link/Engine.h"

#include <string>

namespace q7 {

// Error codes besides the system's error numbers.
inline constexpr int kErrorNoAutobaud = -11;
inline constexpr int kErrorPortNotAvailable = -10; // shown by the caller; never produced here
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

// Convenience form of the classic signature.
inline bool OpenComm(Engine& engine, const std::string& portName, int baud, int& errorCode) {
    const OpenCommResult result = OpenComm(engine, portName, baud);
    errorCode = result.error;
    return result.ok;
}

} // namespace q7
