#pragma once
// Bytes as base64 text (the standard alphabet, padded with '='), for pixels in a JSON reply.

#include <cstdint>
#include <span>
#include <string>

namespace q7emu {

std::string Base64(std::span<const std::uint8_t> bytes);

} // namespace q7emu
