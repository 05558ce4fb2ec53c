#pragma once
// The log as a file: plain text (one line each, optionally with the time it was logged)
// or CSV with the columns time, name, elapsed, command bytes and outcome.

#include "link/LogModel.h"

#include <string>
#include <string_view>

namespace q7 {

// The line end of a text file on this system: what an editor here expects.
#ifdef _WIN32
inline constexpr std::string_view kPlatformLineEnd = "\r\n";
#else
inline constexpr std::string_view kPlatformLineEnd = "\n";
#endif

// Every line followed by lineEnd; withTimes puts "hh:mm:ss.zzz " in front of each.
std::string LogText(const LogModel& model, bool withTimes,
                    std::string_view lineEnd = kPlatformLineEnd);

// A header row, then one row per line, CR LF after each (RFC 4180). A field holding a
// comma, a quote or a line break is quoted, quotes doubled. A line that no transaction
// wrote has its text as the name and empty other columns.
std::string LogCsv(const LogModel& model);

// One CSV field, quoted when it has to be.
std::string CsvField(std::string_view text);

} // namespace q7
