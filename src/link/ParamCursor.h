#pragma once
// Moved to protocol/; this name stays for the code that includes it here.
#include "protocol/ParamCursor.h"
