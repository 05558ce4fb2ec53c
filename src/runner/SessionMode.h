#pragma once
// --session: JSON requests on one line each, one JSON reply per line, all on the one link
// the run opened. Every request has an "op"; every reply has "ok" and, when false,
// "error". A malformed request gets "ok": false and the session goes on; "close" or the
// end of the input ends it.

#include "runner/RunnerSteps.h"

#include <istream>
#include <ostream>

namespace q7 {

// Longest request line; a longer one is answered with an error and skipped.
inline constexpr std::size_t kSessionMaxRequestBytes = 1024 * 1024;

// The reply to one request line (also the session's reply to a malformed one).
JsonValue SessionReply(StepContext& context, StepLog& log, std::string_view line, bool& close);

// Returns when the input ends or a "close" came; replies are flushed one by one, so a
// client can wait for each.
void RunSession(std::istream& in, std::ostream& out, StepContext& context, StepLog& log);

} // namespace q7
