#pragma once
// The steps of a run as a JUnit XML report: one test suite, one test case per step with
// its time, a failure with the expected and actual values, and the step's log lines as
// its system-out.

#include "link/Result.h"
#include "runner/StepLog.h"

#include <string>
#include <string_view>
#include <vector>

namespace q7 {

// suite: the suite's name (the runner's, "q7trellon-run"). error: set when the run
// ended with a failure no step stands for (the link did not open, a file at the end).
std::string JUnitXml(std::string_view suite, const std::vector<StepRecord>& steps, double seconds,
                     const std::string& error = {});

// Text and attribute values escaped for XML 1.0; characters XML cannot hold (most
// control bytes, invalid UTF-8) become U+FFFD, so any module reply stays a valid file.
// In an attribute line breaks and tabs are kept as character references.
std::string XmlEscape(std::string_view text, bool attribute = true);

Status WriteJUnitReport(const std::string& path, std::string_view suite,
                        const std::vector<StepRecord>& steps, double seconds,
                        const std::string& error = {});

} // namespace q7
