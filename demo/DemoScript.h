#pragma once
// The demo screens that ship with the tool, one per device class that draws: shapes and
// text laid out for a 128 x 128 panel (class 0), spread over a 240-wide panel on the
// classes with word coordinates (1 and 2).

#include "link/Bytes.h"

namespace q7 {

// The device classes a bundled demo is made for.
inline constexpr int kDemoClasses[] = {0, 1, 2};

// The commands of the demo for `deviceClass` in order, without the closing exit command.
ByteString DemoScriptCommands(int deviceClass = 0);

} // namespace q7
