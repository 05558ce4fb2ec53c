/*
 * Builds the command bytes the client sends and sorts what the server sends into line data, stored
 * state and answers. Receive runs a state machine one byte at a time. Its state outlives the call,
 * so a sequence may be split between calls at any byte. A finished option request goes to
 * Negotiate and a finished subnegotiation to Subnegotiation; both append their replies to the
 * caller's answer buffer. The option flags start out as if Greeting had already been sent, so it
 * has to go out first on a new connection.
 */
#include "link/ComPortProtocol.h"

#include "link/Services.h"

#include <string_view>

namespace q7 {

using namespace telnet;

namespace {

constexpr Byte kServerOffset = 100;
constexpr std::string_view kSignature = "Q7 Trellon";

} // namespace

ByteString ComPortProtocol::Greeting() {
    return {kIac, kWill, kComPort,         kIac, kWill, kBinary,         kIac, kDo, kBinary,
            kIac, kWill, kSuppressGoAhead, kIac, kDo,   kSuppressGoAhead};
}

// The reserve covers data without 0xFF; each doubled byte may still make the buffer grow, so data
// must not point into out.
void ComPortProtocol::AppendData(ByteString& out, std::span<const Byte> data) {
    out.reserve(out.size() + data.size());
    for (const Byte b : data) {
        out.push_back(b);
        if (b == kIac)
            out.push_back(kIac);
    }
}

ByteString ComPortProtocol::Command(ComPortCommand command, std::span<const Byte> value) {
    ByteString out{kIac, kSb, kComPort, static_cast<Byte>(command)};
    AppendData(out, value);
    // Written after AppendData because this IAC must stay single: doubled, it would read as a
    // value byte and the command would not end.
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

ByteString ComPortProtocol::SetBaudRate(std::uint32_t baud) {
    // Highest byte first: 115200 is 0x0001C200 and goes out as 00 01 C2 00.
    const Byte value[] = {static_cast<Byte>(baud >> 24), static_cast<Byte>(baud >> 16),
                          static_cast<Byte>(baud >> 8), static_cast<Byte>(baud)};
    return Command(ComPortCommand::SetBaudRate, value);
}

ByteString ComPortProtocol::Control(ComPortControl value) {
    const Byte v[] = {static_cast<Byte>(value)};
    return Command(ComPortCommand::SetControl, v);
}

unsigned ComPortProtocol::TakeLineErrors() {
    const unsigned errors = m_lineErrors;
    m_lineErrors = 0;
    return errors;
}

void ComPortProtocol::Receive(std::span<const Byte> bytes, ByteString& data, ByteString& answer) {
    for (const Byte b : bytes) {
        switch (m_state) {
        case State::Data:
            if (b == kIac)
                m_state = State::Iac;
            else
                data.push_back(b);
            break;
        case State::Iac:
            if (b == kIac) {
                // FF FF from the server becomes one data byte FF.
                data.push_back(kIac);
                m_state = State::Data;
            } else if (b == kDo || b == kDont || b == kWill || b == kWont) {
                // Kept in a member because the option byte may only come with the next call.
                m_verb = b;
                m_state = State::Option;
            } else if (b == kSb) {
                m_sub.clear();
                m_subTooLong = false;
                m_state = State::Sub;
            } else {
                m_state = State::Data; // NOP, go-ahead and the like carry nothing for us
            }
            break;
        case State::Option:
            Negotiate(m_verb, b, answer);
            m_state = State::Data;
            break;
        case State::Sub:
            if (b == kIac) {
                m_state = State::SubIac;
            } else if (m_sub.size() < kMaxSubBytes) {
                m_sub.push_back(b);
            } else {
                // The excess is still consumed up to its IAC SE; leaving the state early would
                // spill the rest into the line data.
                m_subTooLong = true;
            }
            break;
        case State::SubIac:
            if (b == kIac) {
                // A doubled 0xFF counts as one byte towards the limit, as it is stored once.
                if (m_sub.size() < kMaxSubBytes)
                    m_sub.push_back(kIac);
                else
                    m_subTooLong = true;
                m_state = State::Sub;
            } else {
                // IAC SE ends it; any other command after IAC ends a malformed one too.
                if (b == kSe && !m_subTooLong)
                    Subnegotiation(answer);
                m_state = State::Data;
            }
            break;
        }
    }
}

// After the greeting, DO 0 finds m_ourBinary already set and gets no reply, which ends the
// exchange. An option without a flag is refused each time: DO 1 gets WONT 1, WILL 1 gets DONT 1.
void ComPortProtocol::Negotiate(Byte verb, Byte option, ByteString& answer) {
    const auto say = [&answer, option](Byte reply) {
        answer.insert(answer.end(), {kIac, reply, option});
    };
    // Only a change of state is answered, so two sides never echo each other forever.
    bool* ours = option == kBinary            ? &m_ourBinary
                 : option == kSuppressGoAhead ? &m_ourSga
                 : option == kComPort         ? &m_ourComPort
                                              : nullptr;
    bool* his = option == kBinary ? &m_hisBinary : option == kSuppressGoAhead ? &m_hisSga : nullptr;
    switch (verb) {
    case kDo:
        // Recorded apart from m_ourComPort, which is true from the start and only says that we
        // offered.
        if (option == kComPort)
            m_comPortAccepted = true;
        if (ours == nullptr)
            say(kWont);
        else if (!*ours) {
            *ours = true;
            say(kWill);
        }
        break;
    case kDont:
        // False, not empty, so a refusal can be told from an answer still to come.
        if (option == kComPort)
            m_comPortAccepted = false;
        if (ours != nullptr && *ours) {
            *ours = false;
            say(kWont);
        }
        break;
    case kWill:
        if (his == nullptr)
            say(kDont); // echo among them: the module's bytes are all we want back
        else if (!*his) {
            *his = true;
            say(kDo);
        }
        break;
    case kWont:
        if (his != nullptr && *his) {
            *his = false;
            say(kDont);
        }
        break;
    default:
        break;
    }
}

// m_sub holds the option, the command code and the value, with the framing gone and doubled 0xFF
// already single.
void ComPortProtocol::Subnegotiation(ByteString& answer) {
    if (m_sub.size() < 2 || m_sub[0] != kComPort)
        return;
    const Byte code = m_sub[1];
    const std::span<const Byte> value = std::span<const Byte>(m_sub).subspan(2);
    if (code < kServerOffset)
        return; // a client's command: not for us
    // Code 101 becomes 1, SetBaudRate. Codes without an enumerator end in the default branch.
    switch (static_cast<ComPortCommand>(code - kServerOffset)) {
    case ComPortCommand::Signature:
        // Empty: the server asks for ours. Otherwise it is the server's own.
        if (value.empty()) {
            const ByteString text(kSignature.begin(), kSignature.end());
            const ByteString command = Command(ComPortCommand::Signature, text);
            answer.insert(answer.end(), command.begin(), command.end());
        }
        break;
    case ComPortCommand::SetBaudRate:
        if (value.size() == 4) {
            // Each byte is widened before its shift, so a high top byte can't overflow a signed
            // int. 00 01 C2 00 gives 115200.
            m_reportedBaud = (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                             (std::uint32_t{value[2]} << 8) | std::uint32_t{value[3]};
            // Counts a report of an unchanged rate too, so a caller waiting for its answer sees it
            // arrive. A value of the wrong length isn't counted.
            ++m_baudReports;
        }
        break;
    case ComPortCommand::NotifyLineState:
        if (value.size() == 1) {
            // Bits add up over several reports until TakeLineErrors clears them: 0x06 sets overrun
            // and parity.
            const Byte s = value[0];
            if (s & kLineStateOverrun)
                m_lineErrors |= LineErrorOverrun;
            if (s & kLineStateParity)
                m_lineErrors |= LineErrorParity;
            if (s & kLineStateFraming)
                m_lineErrors |= LineErrorFraming;
            if (s & kLineStateBreak)
                m_lineErrors |= LineErrorBreak;
        }
        break;
    case ComPortCommand::NotifyModemState:
        if (value.size() == 1) {
            // A line without a carrier signal never shows one: only its fall after it
            // was there means the device at the far end went away.
            m_modemState = value[0];
            // 0x80 followed by 0x00 sets m_carrierLost, while 0x00 alone does not. A carrier that
            // returns later doesn't clear it.
            const bool carrier = (value[0] & kModemStateCarrier) != 0;
            if (carrier)
                m_carrierSeen = true;
            else if (m_carrierSeen)
                m_carrierLost = true;
        }
        break;
    default:
        break; // the other answers confirm what was asked; nothing depends on them
    }
}

} // namespace q7
