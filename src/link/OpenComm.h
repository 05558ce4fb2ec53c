#pragma once
// Opens the port and checks that a module answers the autobaud byte.

#include "link/Engine.h"

#include <functional>
#include <string>

namespace q7 {

// Failure codes besides the system's error numbers, which a failed open passes on.
inline constexpr int kErrorNoAutobaud = -11;
inline constexpr int kErrorGetCommState = -12;
inline constexpr int kErrorSetCommState = -13;

inline constexpr int kAutobaudAttempts = 5;

// Told before each attempt (1 to kAutobaudAttempts), so the window can say how far it is.
using AutobaudProgress = std::function<void(int attempt, int attempts)>;

// Up to 5 attempts: open, settings, 1000 ms settle, "U" through sendcmd, 75 ms; a
// failed attempt closes the port and pauses 500 ms. A failed open stops at once. The
// settle and the pause keep the window live; stopping the waits (Engine::StopWaits)
// ends the attempts as if the module had never answered. A failure's code is the
// port's system error number or one of the codes above; its message is the port's
// own text (OpenErrorMessage makes the line the user is shown).
Status OpenComm(Engine& engine, const std::string& portName, int baud,
                const AutobaudProgress& progress = {});

// The one text the user is shown for a failed OpenComm on portName.
std::string OpenErrorMessage(const std::string& portName, const Status& failure);

} // namespace q7
