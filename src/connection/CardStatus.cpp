/*
 * Decodes the card status byte; bits 7 to 4 count when set, bits 3 and 2 when clear, so 0x80 gives
 * usd, v2Images and only1stLineIndented.
 */
#include "connection/CardStatus.h"

namespace q7 {

CardStatus DecodeCardStatus(Byte status) {
    return CardStatus{.usd = (status & 0x80) != 0,
                      .fat = (status & 0x40) != 0,
                      .raw = (status & 0x20) != 0,
                      .protectedFat = (status & 0x10) != 0,
                      .v2Images = (status & 0x08) == 0,
                      .only1stLineIndented = (status & 0x04) == 0};
}

} // namespace q7
