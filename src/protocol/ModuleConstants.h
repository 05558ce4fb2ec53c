#pragma once
// Fixed quantities of the module that the tool, its simulation and the emulator share.

#include <cstddef>
#include <cstdint>

namespace q7 {

// One sector of the memory card, as "@R" answers and "@W" carries it.
inline constexpr std::size_t kSectorBytes = 512;
// The highest sector a three-byte address reaches.
inline constexpr std::uint32_t kLastSector = 0xFFFFFF;

// "X" 00 page reads one flash page; "X" 80 confirm erases the flash when confirm is the
// byte the module expects.
inline constexpr std::size_t kFlashPageBytes = 512;
// The erase confirmation byte the tool sends unless the setting beside "Erase Flash" says
// otherwise, and the one the emulator expects unless told otherwise.
inline constexpr std::uint8_t kFlashEraseConfirmDefault = 0xA5;

} // namespace q7
