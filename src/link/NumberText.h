#pragma once
// Numbers as the long operations print them: "%3.3n" (at least 3 characters, three
// decimals) and "%6.1n" (at least 6 characters, one decimal), with the locale's
// separators and thousands grouping, padded on the left with blanks.

#include "link/Services.h"

#include <string>

namespace q7 {

// value with `decimals` decimals in the locale's form, blanks in front up to `width`
// characters; a longer text is kept whole.
std::string FormatNumber(NumberFormat& numbers, double value, int width, int decimals);

} // namespace q7
