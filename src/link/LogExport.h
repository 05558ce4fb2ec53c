#pragma once
// The log as a file: plain text (one line each, optionally with the time it was logged)
// or CSV with the columns time, name, elapsed, command bytes and outcome.

#include "link/LogModel.h"

#include <string>

namespace q7 {

// Every line followed by CR LF; withTimes puts "hh:mm:ss.zzz " in front of each.
std::string LogText(const LogModel& model, bool withTimes);

// A header row, then one row per line, CR LF after each (RFC 4180). A field holding a
// comma, a quote or a line break is quoted, quotes doubled. A line that no transaction
// wrote has its text as the name and empty other columns.
std::string LogCsv(const LogModel& model);

// One CSV field, quoted when it has to be.
std::string CsvField(std::string_view text);

} // namespace q7
