#include "link/Progress.h"

namespace q7 {

int ProgressStep(std::int64_t position, std::int64_t maximum, int barMaximum) {
    if (maximum <= 0 || position <= 0 || barMaximum <= 0)
        return 0;
    if (position >= maximum)
        return barMaximum;
    // position < maximum <= 2^63 - 1: the product is taken in long double to keep the
    // 64-bit range without overflow.
    const long double step = static_cast<long double>(position) * barMaximum / maximum;
    return static_cast<int>(step);
}

} // namespace q7
