#include "link/Engine.h"

#include "link/ParamCursor.h"

namespace q7 {

std::string DeviceLostText(const std::string& portName) {
    return "Device lost on " + portName + ": the port was closed";
}

bool Engine::CheckDeviceLost() {
    if (!m_svc.port.IsOpen() || !m_svc.port.TakeDeviceLost())
        return false;
    m_svc.port.Close();
    if (defaultLog)
        defaultLog(DeviceLostText(link.portName));
    return true;
}

int Engine::RunPcAction(const OpcodeEntry& entry, std::span<const Byte> command) {
    ParamCursor cursor(command);
    switch (entry.action) {
    case PcAction::ScriptDelay: {
        if (script.status != ScriptStatus::Running)
            return 1;
        const int ms = cursor.ReadWord();
        m_svc.prompts.SetBusy(true);
        m_svc.pump.ProcessEvents();
        m_svc.clock.SleepMs(ms); // the window does not respond during a script delay
        m_svc.prompts.SetBusy(false);
        return 2;
    }
    case PcAction::ScriptSetCounter:
        script.SetCounter(cursor.ReadByte());
        return 1;
    case PcAction::ScriptDecrement:
        script.DecrementCounter();
        return 1;
    case PcAction::ScriptGotoIfNot0: {
        const std::uint32_t address = cursor.ReadLong();
        if (script.counter != 0)
            script.nextPos = static_cast<std::int64_t>(address) + 1;
        return 1;
    }
    case PcAction::ScriptGoto:
        script.nextPos = static_cast<std::int64_t>(cursor.ReadLong()) + 1;
        return 1;
    case PcAction::ScriptExit:
        if (script.status == ScriptStatus::Running || script.status == ScriptStatus::Stepping)
            script.setscrpstat(ScriptStatus::NoScript);
        return 1;
    case PcAction::Simulate:
        if (simulator)
            simulator->Simulate(command, cursor);
        return 0;
    case PcAction::MessageJoystick:
        if (!link.deviceConnected)
            m_svc.prompts.Message(kMessageJoystick);
        return 0;
    case PcAction::MessageTouch:
        if (!link.deviceConnected)
            m_svc.prompts.Message(kMessageTouch);
        return 0;
    case PcAction::AutobaudReply:
        if (!link.deviceConnected)
            reply.assign(1, 0x06);
        return 0;
    case PcAction::None:
        break;
    }
    return 0;
}

void Engine::sendcmd(const CommandBytes& command, bool log, bool showOutcome, int timeoutOverride,
                     const LogSink& sink) {
    if (command.empty())
        return; // nothing to look up; callers always build at least the opcode

    if (PortOpen())
        m_svc.port.Discard();

    const OpcodeEntry entry = LookupOpcode(command);
    // Decided before the action: an exit or a "Load" during the wait must not make the
    // script's own command part of the recording.
    const bool record = log && script.Recording();
    int code = RunPcAction(entry, command);

    CommandBytes sent = command;
    double elapsed = 0.0;
    if (!PortOpen()) {
        // Reply keeps an earlier reply or what the action put into it.
    } else if (code != 0) {
        reply.clear();
    } else {
        const int timeoutMs = timeoutOverride != -1 ? timeoutOverride : entry.timeoutMs;
        const Byte mask = controlKeyMask ? controlKeyMask() : Byte{0};
        sent[0] = static_cast<Byte>(sent[0] | mask);
        m_svc.port.Write(sent);
        reply.clear();
        const std::uint32_t start = m_svc.clock.TickMs();
        const auto expected = static_cast<std::size_t>(entry.replyLength);
        while (reply.size() < expected) {
            const std::uint32_t spent = m_svc.clock.TickMs() - start;
            if (timeoutMs <= 0 || spent >= static_cast<std::uint32_t>(timeoutMs))
                break;
            m_svc.pump.ProcessEvents();
            if (!PortOpen())
                break; // closed while we let the window run
            const ByteString got = m_svc.port.Read(1);
            reply.insert(reply.end(), got.begin(), got.end());
            if (got.empty() && CheckDeviceLost())
                break;
        }
        elapsed = static_cast<double>(m_svc.clock.TickMs() - start) / 1000.0;
    }
    lastElapsed = elapsed;

    if (record)
        script.Record(sent);

    // The log shows at most 200 characters of hex: 67 bytes make exactly 200, so a long
    // command (an image of many kilobytes) is never converted whole.
    constexpr std::size_t kLoggedBytes = 67;
    std::string hex;
    if (log && sink) {
        if (sent.size() > kLoggedBytes) {
            hex = HexOfBytes(std::span<const Byte>(sent.data(), kLoggedBytes));
            hex += "...";
        } else {
            hex = HexOfBytes(sent);
        }
    }

    if (log && sink) {
        std::string line;
        line.reserve(entry.name.size() + hex.size() + 32);
        line += entry.name;
        line += ' ';
        line += ElapsedText(elapsed);
        line += " [";
        line += hex;
        line += ']';
        if (showOutcome) {
            line += ' ';
            line += Decoderesp(code);
        }
        sink(line);
    }

    m_svc.pump.ProcessEvents();
}

const std::string& Engine::ElapsedText(double seconds) {
    if (seconds != m_elapsedShown || m_elapsedText.empty()) {
        m_elapsedText = m_svc.numbers.Fixed(seconds, 3);
        m_elapsedShown = seconds;
    }
    return m_elapsedText;
}

ReplyOutcome Engine::Outcome(int code) const {
    if (code == 1)
        return ReplyOutcome::NotExecuted;
    if (code == 2)
        return ReplyOutcome::Simulated;
    if (!PortOpen())
        return ReplyOutcome::NoDisplay;
    if (reply.empty())
        return ReplyOutcome::NoResponse;
    if (reply.size() == 1 && reply[0] == 0x06)
        return ReplyOutcome::Ack;
    if (reply.size() == 1 && reply[0] == 0x15)
        return ReplyOutcome::Nak;
    return ReplyOutcome::Data;
}

std::string Engine::Decoderesp(int code) const {
    switch (Outcome(code)) {
    case ReplyOutcome::NotExecuted:
        return "<Not executed>";
    case ReplyOutcome::Simulated:
        return "<Simulated>";
    case ReplyOutcome::NoDisplay:
        return "<No Display>";
    case ReplyOutcome::NoResponse:
        return "<No response>";
    case ReplyOutcome::Ack:
        return "<Ack>";
    case ReplyOutcome::Nak:
        return "<Nak>";
    case ReplyOutcome::Data:
        break;
    }
    return "<" + HexOfBytes(reply) + ">";
}

std::string PlainNumberFormat::Fixed(double value, int decimals) {
    const bool negative = value < 0;
    if (negative)
        value = -value;
    long double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const auto scaled = static_cast<unsigned long long>(value * scale + 0.5L);
    const auto unit = static_cast<unsigned long long>(scale);
    std::string whole = std::to_string(scaled / unit);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i != 0 && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    std::string text = negative ? "-" + grouped : grouped;
    if (decimals > 0) {
        std::string frac = std::to_string(scaled % unit);
        text += '.';
        text += std::string(static_cast<std::size_t>(decimals) - frac.size(), '0') + frac;
    }
    return text;
}

} // namespace q7
