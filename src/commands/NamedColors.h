#pragma once
// The swatch colours the panels start with, as 24-bit PC colours.

#include "link/Color.h"

namespace q7::colors {

inline constexpr PcColor kBlack{0, 0, 0};
inline constexpr PcColor kWhite{255, 255, 255};
inline constexpr PcColor kRed{255, 0, 0};
inline constexpr PcColor kLime{0, 255, 0};
inline constexpr PcColor kBlue{0, 0, 255};
inline constexpr PcColor kYellow{255, 255, 0};
inline constexpr PcColor kFuchsia{255, 0, 255};
inline constexpr PcColor kMaroon{128, 0, 0};
inline constexpr PcColor kPurple{128, 0, 128};
inline constexpr PcColor kTeal{0, 128, 128};

} // namespace q7::colors
