#pragma once
// Builders of the script-control and variable commands: panel values in, command bytes
// out. Values are taken as the panels' spin boxes give them; bytes keep the low 8 bits
// and words the low 16, as every encoder does.

#include "link/Bytes.h"
#include "link/Color.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

// A builder that may refuse: either bytes to send, or the message to show instead.
struct CommandOrRefusal {
    CommandBytes bytes;
    std::string refusal; // empty when bytes are to be sent
    bool Refused() const { return !refusal.empty(); }
};

inline constexpr std::string_view kCsvParameterError = "Error in parameter list";
inline constexpr std::string_view kCsvTooManyVariables = "Maximum of 30 variables allowed";
inline constexpr std::string_view kCsvNoDelimiter = "Please enter a delimiter character";
inline constexpr std::string_view kNoFormatChosen = "Please select a format first";

// Script control, carried out on the PC by the engine.
CommandBytes BuildDelay(long milliseconds);
CommandBytes BuildSetCounter(long value);
CommandBytes BuildDecrementCounter();
// Add H and Add L are the high and low words of a 0-based script address.
CommandBytes BuildGotoIfNot0(long addH, long addL);
CommandBytes BuildGoto(long addH, long addL);
CommandBytes BuildExit();

// Sent to the module.
enum class CompareOp { Less = 0, LessEqual, Equal, GreaterEqual, Greater, NotEqual };
CommandBytes BuildConditionalGoto(long variable, CompareOp op, long data, long addH, long addL);
CommandBytes BuildTraceOn();
CommandBytes BuildTraceOff();

// Operation codes 0 ("Move") to 15 ("Or") in the high nibble.
enum class VariableOp {
    Move = 0,
    Add,
    Add32,
    Sub,
    Sub32,
    Mul,
    Mul32,
    Div,
    Div32,
    Mod,
    Mod32,
    Xor,
    Shl,
    Shr,
    And,
    Or
};
CommandBytes BuildManipulateVariable(long variable, VariableOp op, long data);

enum class StringOp { ConvertToString = 0, ConvertToNumber, Copy, Append, Compare };
// With text empty the source variable is sent in its place.
CommandBytes BuildManipulateString(StringOp op, long destination, long source,
                                   std::string_view text);

CommandBytes BuildReadVariable(long variable, long addH, long addL);
CommandBytes BuildWriteVariable(long variable, long addH, long addL);

// The formatted-string command carrying variable 1..15 instead of text.
CommandBytes BuildFormattedVariable(long column, long row, long font, Rgb565 color, long variable);
// formatIndex: the "Format:" entry, or nothing when none is chosen (refused).
CommandOrRefusal BuildFormattedVariableWithFormat(long column, long row, long font, Rgb565 color,
                                                  long variable, std::optional<int> formatIndex);

// Splits an edit field's text into blank-separated words; an empty text gives one
// empty word.
std::vector<std::string> getstrings(std::string_view text);

enum class CsvReadMode { First, Previous, Next, Last };
enum class CsvWriteMode { New, Append };

// variables: the list field's text ("S1 x1 x2"); delimiter: the "Delim:" field (one
// character); fileName: sent as typed with its 0x00.
CommandOrRefusal BuildReadCsv(std::string_view variables, CsvReadMode mode, bool close,
                              std::string_view delimiter, std::string_view fileName);
CommandOrRefusal BuildWriteCsv(std::string_view variables, CsvWriteMode mode, bool close,
                               std::string_view delimiter, std::string_view fileName);

} // namespace q7
