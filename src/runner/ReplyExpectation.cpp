/*
 * Parses the text form of an expected reply, compares it with a finished transaction and words
 * both sides for messages. Parse picks the kind and, for Bytes, fills a list in which -1 stands
 * for any byte; Matches and Describe both switch on that kind and read the same list.
 * DescribeReply gives the other side, built from the log's own wording.
 */
#include "runner/ReplyExpectation.h"

#include "link/Bytes.h"

#include <algorithm>
#include <cctype>

namespace q7 {

std::optional<ReplyExpectation> ReplyExpectation::Parse(const std::string& text) {
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ReplyExpectation e;
    e.text = text;
    if (lower == "ack") {
        e.kind = Kind::Ack;
        return e;
    }
    if (lower == "nak") {
        e.kind = Kind::Nak;
        return e;
    }
    if (lower == "none") {
        e.kind = Kind::None;
        return e;
    }
    // Pairs of hex digits or "??", with blanks and commas between them as --send allows.
    e.kind = Kind::Bytes;
    std::size_t i = 0;
    while (i < lower.size()) {
        const char c = lower[i];
        if (c == ' ' || c == ',' || c == '\t') {
            ++i;
            continue;
        }
        // An optional 0x before a pair is skipped, so "0x06" and "06" both give 6. The length test
        // wants something after the prefix.
        if (lower.compare(i, 2, "0x") == 0 && i + 2 < lower.size())
            i += 2;
        // A lone last digit is refused rather than read as a small number: "06 0" fails.
        if (i + 1 >= lower.size())
            return std::nullopt;
        if (lower[i] == '?' && lower[i + 1] == '?') {
            e.bytes.push_back(-1);
        } else {
            const int high = HexDigitValue(lower[i]);
            const int low = HexDigitValue(lower[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            e.bytes.push_back(high * 16 + low);
        }
        i += 2;
    }
    // Empty or blank text is no expectation; without this test it would match an empty reply.
    if (e.bytes.empty())
        return std::nullopt;
    return e;
}

bool ReplyExpectation::Matches(const Transaction& t) const {
    switch (kind) {
    case Kind::Ack:
        return t.outcome == Outcome::Ack;
    case Kind::Nak:
        return t.outcome == Outcome::Nak;
    case Kind::None:
        // An empty reply is not enough: the outcome must be neither Ack nor Nak as well.
        return t.reply.empty() && t.outcome != Outcome::Ack && t.outcome != Outcome::Nak;
    case Kind::Bytes:
        if (t.reply.size() != bytes.size())
            return false;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] >= 0 && t.reply[i] != bytes[i])
                return false;
        return true;
    }
    return false;
}

std::string ReplyExpectation::Describe() const {
    switch (kind) {
    case Kind::Ack:
        return "<Ack>";
    case Kind::Nak:
        return "<Nak>";
    case Kind::None:
        return "no reply";
    case Kind::Bytes: {
        std::string out = "<";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0)
                out += ' ';
            if (bytes[i] < 0) {
                out += "??";
            } else {
                static constexpr char kHex[] = "0123456789ABCDEF";
                out += kHex[bytes[i] >> 4];
                out += kHex[bytes[i] & 15];
            }
        }
        return out + ">";
    }
    }
    return text;
}

std::string DescribeReply(const Transaction& t) {
    std::string logged = Decoderesp(t);
    // The log names Ack and Nak; other replies are worth their bytes when it did not
    // show them.
    if (t.reply.empty() || t.outcome == Outcome::Ack || t.outcome == Outcome::Nak ||
        logged.find(HexOfBytes(t.reply)) != std::string::npos)
        return logged;
    return logged + " (" + HexOfBytes(t.reply) + ")";
}

} // namespace q7
