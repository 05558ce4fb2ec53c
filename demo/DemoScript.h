#pragma once
// The demo screen that ships with the tool: shapes and text on a 128 x 128 panel.

#include "link/Bytes.h"

namespace q7 {

// The commands of the demo in order, without the closing exit command.
ByteString DemoScriptCommands();

} // namespace q7
