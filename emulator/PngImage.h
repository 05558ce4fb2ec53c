#pragma once
// The panel as a PNG file's bytes: 8-bit RGB, not interlaced, rows unfiltered.

#include "link/Bytes.h"
#include "link/Result.h"
#include "sim/SimPanel.h"

namespace q7emu {

// A failure for a panel without pixels (PNG has no empty image) or when compressing fails.
q7::Result<q7::ByteString> EncodePng(const q7::SimPanel& panel);

} // namespace q7emu
