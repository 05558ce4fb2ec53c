#pragma once
// The module's flash page commands, shared with the emulator: "X" 00 page reads a page of
// 512 bytes, "X" 80 confirm erases the flash when confirm is the byte the module expects.

#include <cstddef>
#include <cstdint>

namespace q7 {

inline constexpr std::size_t kFlashPageBytes = 512;
// The erase confirmation byte the tool sends unless the setting beside "Erase Flash" says
// otherwise, and the one the emulator expects unless told otherwise.
inline constexpr std::uint8_t kFlashEraseConfirmDefault = 0xA5;

} // namespace q7
