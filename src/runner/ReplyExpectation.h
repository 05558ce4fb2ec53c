#pragma once
// What a command's reply is expected to be: "ack", "nak", "none" (nothing came back), or
// hex bytes where "??" matches any byte ("06 ?? 00").

#include "link/Transaction.h"

#include <optional>
#include <string>
#include <vector>

namespace q7 {

struct ReplyExpectation {
    enum class Kind { Ack, Nak, None, Bytes } kind = Kind::Ack;
    std::vector<int> bytes; // Bytes: 0 to 255, or -1 for "??"
    std::string text;       // as the user wrote it, for the messages

    // Parses the forms above (case does not matter); empty on anything else.
    static std::optional<ReplyExpectation> Parse(const std::string& text);
    bool Matches(const Transaction& transaction) const;
    // "ack (<Ack>)", "06 ?? 00": what was expected, in the words of the log.
    std::string Describe() const;
};

// The reply as the log shows it, with its bytes when there are any: "<Nak>",
// "<No Response>", "<06 41 42>".
std::string DescribeReply(const Transaction& transaction);

} // namespace q7
