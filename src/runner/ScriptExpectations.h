#pragma once
// Expectations in a script's text form: an "expect" line after a command says what its
// reply or the screen after it must be.
//
//   E                         ; erase
//   expect ack
//   C x=64 y=64 r=20 color=#F800
//   expect screen circle.png  ; a golden, relative to the text's folder
//   V
//   expect 00 ?? ?? ?? ??
//
// Expectations are not module bytes: they live only in the text. The assembler sees a
// blank line in their place, so the script object is byte for byte the one the text
// without them makes (and its errors keep their line numbers); a listing of the object
// has none.

#include "link/Bytes.h"
#include "runner/ReplyExpectation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

struct ScriptExpectation {
    int line = 0; // 1-based, in the text
    std::optional<ReplyExpectation> reply;
    std::string golden; // a screen expectation's picture
    // Where the command it follows ends in the script object: the run's position just
    // after that command was sent. -1 until placed.
    long endAddress = -1;
};

struct ScriptTextExpectations {
    std::string text; // the text with every expect line blanked
    std::vector<ScriptExpectation> expectations;
    std::vector<std::string> errors; // "LINE: message"
    long commandLines = 0;           // lines of the text that hold a command
};

// folder: where relative goldens are found (with a trailing '/', or empty).
ScriptTextExpectations TakeExpectations(std::string_view text, const std::string& folder);

// Places each expectation after the command it follows, from the listing of the
// assembled object; fails when an expectation follows no command, or when the text's
// commands and the object's do not line up one to one (raw byte lines cut differently).
std::optional<std::string> PlaceExpectations(ScriptTextExpectations& script,
                                             std::span<const Byte> object, int deviceClass);

} // namespace q7
