#pragma once
// Writes a whole file or nothing: the bytes go to a temporary file in the target's folder,
// which is then renamed over the target.

#include <cstdint>
#include <span>
#include <string>

namespace q7 {

// Empty on success, else what went wrong; a failed write leaves the target as it was.
std::string WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace q7
