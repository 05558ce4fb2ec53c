#pragma once
// What one command did: the outcome, the answer that belongs to it and how long the
// wait took. Callers decide from this value, never from a reply left by an earlier
// command.

#include "link/Bytes.h"

#include <optional>
#include <string>

namespace q7 {

enum class Outcome {
    Refused,     // not started: another transaction was still waiting (the window's guard)
    NotExecuted, // carried out on the PC with nothing to do, or not sent ("<Not executed>")
    Simulated,   // carried out on the PC (a script delay)
    NoDisplay,   // no port open: no module was asked
    NoResponse,  // sent, and nothing came back before the deadline
    DeviceLost,  // sent, and the device went away during the wait ("<Device lost>")
    Ack,
    Nak,
    Data, // sent, and an answer other than a lone Ack or Nak came back
};

struct SendOptions {
    bool log = true;                             // one log line, and the command may be recorded
    bool showOutcome = true;                     // the line ends in the outcome ("<Ack>" ...)
    std::optional<int> timeoutMs = std::nullopt; // empty: the opcode table's time-out
};

struct Transaction {
    Outcome outcome = Outcome::NotExecuted;
    // The module's answer when one was asked; otherwise the answer the PC made up for it
    // (the simulated "R" and "V", the autobaud byte of No Display), or nothing.
    ByteString reply;
    double elapsedSeconds = 0.0;
    // The command went out on an open port.
    bool moduleAsked = false;
    // The reply length the opcode table expects of the command.
    long expectedLength = 0;
    // Bytes that had come before the command, outside any transaction, and that the
    // discard before it would have dropped unseen; logged as a line of their own.
    ByteString unrequested;

    // An answer to this command is at hand, from the module or made up on the PC.
    bool HasReply() const { return !reply.empty(); }
    bool Acked() const { return outcome == Outcome::Ack; }
    // The window's guard did not let it start.
    bool Refused() const { return outcome == Outcome::Refused; }
    // Sent, but the module did not take it: silence, a Nak or a reply of the wrong shape.
    // A command that expects no answer never fails.
    bool Failed() const {
        return moduleAsked && expectedLength > 0 &&
               (outcome == Outcome::NoResponse || outcome == Outcome::Nak ||
                outcome == Outcome::DeviceLost ||
                reply.size() != static_cast<std::size_t>(expectedLength));
    }
};

// A transaction of an exchange made outside sendcmd (the speed switch, "Check Resp"):
// NoDisplay without a port, else the outcome of what came back.
Transaction ExchangeTransaction(bool portOpen, ByteString reply);

// The text the log shows for an outcome: "<Ack>", "<No Display>", "<06 41>" ...
std::string Decoderesp(const Transaction& transaction);

} // namespace q7
