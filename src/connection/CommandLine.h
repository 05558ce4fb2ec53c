#pragma once
// What the tool's command line decides.

#include <span>
#include <string_view>

namespace q7 {

// True when the first argument after the program name is "ALL" in any case: the
// extended layout with the test controls. `arguments` is argv as given, program first.
bool ExtendedLayoutRequested(std::span<const std::string_view> arguments);

} // namespace q7
