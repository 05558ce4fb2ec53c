/*
 * Sorts a message text into a kind by looking for fixed words in a lowercase copy, error words
 * first, so a text with words of both groups counts as an error.
 */
#include "link/MessageKind.h"

#include <array>
#include <cctype>
#include <string>

namespace q7 {

namespace {

bool Holds(const std::string& lower, std::string_view word) {
    return lower.find(word) != std::string::npos;
}

} // namespace

MessageKind MessageKindOf(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::array<std::string_view, 9> errors{"failed", "error",   "could not",
                                                     "cannot", "can't",   "not available",
                                                     "lost",   "corrupt", "invalid"};
    for (std::string_view word : errors)
        if (Holds(lower, word))
            return MessageKind::Error;
    // The trailing spaces keep "no " from matching "note". "Port not available" also holds "not ",
    // but the error list has already claimed it.
    constexpr std::array<std::string_view, 6> warnings{"please", "not ",    "no ",
                                                       "busy",   "refused", "too "};
    for (std::string_view word : warnings)
        if (Holds(lower, word))
            return MessageKind::Warning;
    return MessageKind::Information;
}

} // namespace q7
