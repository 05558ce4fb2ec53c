#pragma once
// 24-bit uncompressed BMP pictures of the simulated panel.

#include "link/Bytes.h"
#include "link/Result.h"
#include "sim/SimPanel.h"

#include <string>

namespace q7 {

// The whole file: 14-byte file header, 40-byte info header, then the rows bottom-up,
// blue-green-red, each padded to a multiple of 4 bytes.
ByteString BmpBytes(const SimPanel& panel);

// Writes BmpBytes whole or not at all (WriteFileWhole), so a failure leaves neither
// half a picture nor a damaged old one. An empty panel is refused.
Status WriteBmpFile(const std::string& path, const SimPanel& panel);

} // namespace q7
