/*
 * Looks a code up in a fixed table; no formula links the two, as 0x24 gives 240 but 0x28 gives
 * 128.
 */
#include "sim/Resolution.h"

namespace q7 {

int ResolutionFromCode(int code) {
    switch (code) {
    case 0x22:
        return 220;
    case 0x24:
        return 240;
    case 0x28:
        return 128;
    case 0x32:
        return 320;
    case 0x60:
        return 160;
    case 0x64:
        return 64;
    case 0x76:
        return 176;
    case 0x96:
        return 96;
    default:
        return -1;
    }
}

} // namespace q7
