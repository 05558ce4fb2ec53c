#pragma once
// Builds a script object from its text form (ScriptListing.h describes it). Every error
// names its line and column and what was expected there; with any error there are no
// bytes to write.

#include "link/Bytes.h"

#include <string>
#include <string_view>
#include <vector>

namespace q7 {

struct AssembleError {
    int line = 0;   // 1-based
    int column = 0; // 1-based, in bytes
    std::string message;
};

struct AssembledScript {
    ByteString bytes; // empty when there are errors
    int deviceClass = 0;
    std::vector<AssembleError> errors;
    bool Ok() const { return errors.empty(); }
};

// deviceClass applies until a ".class" line sets another; ".class" comes before the first
// command. Errors stop being collected after a few dozen.
AssembledScript AssembleScript(std::string_view text, int deviceClass = 0);

// "name:line:column: message", one error a line.
std::string AssembleErrorText(std::string_view name, const std::vector<AssembleError>& errors);

} // namespace q7
