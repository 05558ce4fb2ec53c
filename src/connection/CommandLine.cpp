#include "connection/CommandLine.h"

namespace q7 {

bool ExtendedLayoutRequested(std::span<const std::string_view> arguments) {
    if (arguments.size() < 2)
        return false;
    constexpr std::string_view kAll = "ALL";
    const std::string_view first = arguments[1];
    if (first.size() != kAll.size())
        return false;
    for (std::size_t i = 0; i < kAll.size(); ++i) {
        const char c = first[i];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != kAll[i])
            return false;
    }
    return true;
}

} // namespace q7
