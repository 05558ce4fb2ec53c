#include "link/NumberText.h"

namespace q7 {

std::string FormatNumber(NumberFormat& numbers, double value, int width, int decimals) {
    std::string text = numbers.Fixed(value, decimals);
    // Width counts characters, not bytes: a locale's separator may take several bytes
    // (a narrow no-break space is three in UTF-8).
    std::size_t characters = 0;
    for (char c : text)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    if (width > 0 && characters < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - characters, ' ');
    return text;
}

} // namespace q7
