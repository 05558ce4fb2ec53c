#pragma once
// The runner's script text modes: --list prints a script object's listing, --assemble
// builds a script object from its text. Neither opens a link.

#include "runner/RunnerOptions.h"

#include <ostream>

namespace q7 {

// The largest script object or text these read; far beyond any recorded script.
inline constexpr std::size_t kScriptTextFileLimit = std::size_t{64} << 20;

// Runs --list or --assemble as options say: the listing or the result on out, errors on
// err. Returns the runner's exit status (0, or 5 for a file that cannot be read or
// written and for a text with errors, when nothing is written).
int RunScriptText(const RunnerOptions& options, std::ostream& out, std::ostream& err);

} // namespace q7
