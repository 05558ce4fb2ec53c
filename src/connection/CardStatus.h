#pragma once
// The one-byte card status of "z" and what the "Device Status" boxes show of it.

#include "link/Bytes.h"

namespace q7 {

struct CardStatus {
    bool usd = false;
    bool fat = false;
    bool raw = false;
    bool protectedFat = false;
    bool v2Images = false;            // bit 3 clear
    bool only1stLineIndented = false; // bit 2 clear
    friend bool operator==(const CardStatus&, const CardStatus&) = default;
};

CardStatus DecodeCardStatus(Byte status);

} // namespace q7
