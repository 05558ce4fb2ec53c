/*
 * Turns named on and off requests into one Faults value. The state has two sources: the switches
 * in m_line and the WHAT=ARG texts in m_texts. Set checks a request before it changes either, then
 * Rebuild derives m_current from both. The reply delay stays outside Faults, as a plain number.
 */
#include "FaultSwitch.h"

#include "EmulatorOptions.h"

#include <algorithm>
#include <charconv>

namespace q7emu {
namespace {

// The whole text must be a number from 0 to high: "12x", "-1" and an empty text give nullopt.
std::optional<long> Count(std::string_view text, long high) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < 0 ||
        value > high)
        return std::nullopt;
    return value;
}

std::string_view NameOf(std::string_view text) {
    return text.substr(0, text.find('='));
}

} // namespace

FaultSwitch::FaultSwitch(const Faults& faults, std::vector<std::string> texts, int replyDelayMs)
    : m_texts(std::move(texts)), m_replyDelayMs(replyDelayMs) {
    m_line.silent = faults.silent;
    m_line.nak = faults.nak;
    m_line.garbage = faults.garbage;
    m_line.dropAfter = faults.dropAfter;
    Rebuild();
}

// Starts afresh from m_line, so a text taken out of m_texts leaves no trace in m_current.
void FaultSwitch::Rebuild() {
    Faults faults = m_line;
    for (const std::string& text : m_texts)
        (void)ParseFault(text, faults); // each was checked when it was switched on
    m_current = std::move(faults);
}

q7::Status FaultSwitch::Set(std::string_view name, std::string_view value, bool on,
                            long commandsSoFar) {
    if (name == "silent" || name == "nak" || name == "garbage") {
        (name == "silent" ? m_line.silent : name == "nak" ? m_line.nak : m_line.garbage) = on;
    } else if (name == "drop") {
        long after = 0;
        if (on && !value.empty()) {
            const auto n = Count(value, 1L << 40);
            if (!n)
                return q7::Fail("fault drop needs a command count, 0 or more");
            after = *n;
        }
        // With 7 commands so far and a value of 2 this is 9: commands 8 and 9 are answered, the
        // tenth is not. -1 turns the fault off.
        m_line.dropAfter = on ? commandsSoFar + after : -1;
    } else if (name == "delay") {
        int ms = 0;
        if (on) {
            const auto n = Count(value, 600000);
            if (!n)
                return q7::Fail("fault delay needs milliseconds, 0 to 600000");
            ms = static_cast<int>(*n);
        }
        m_replyDelayMs = ms;
    } else if (!IsFaultName(name)) {
        return q7::Fail("unknown fault \"" + std::string(name) + "\"");
    } else if (on) {
        const std::string text = std::string(name) + "=" + std::string(value);
        Faults probe;
        if (q7::Status parsed = ParseFault(text, probe); !parsed)
            return parsed;
        // A fault of one value replaces its earlier value; the sector faults add sectors.
        const bool repeatable =
            name == "sector-refuse" || name == "sector-short" || name == "sector-corrupt";
        // An equal text goes even for a sector fault, so repeating a request never stores it
        // twice.
        std::erase_if(m_texts, [&](const std::string& t) {
            return t == text || (!repeatable && NameOf(t) == name);
        });
        m_texts.push_back(text);
    } else {
        const std::string text = std::string(name) + "=" + std::string(value);
        // Compares spelling, not parsed values; when nothing matches, Set still succeeds.
        std::erase_if(m_texts, [&](const std::string& t) {
            return value.empty() ? NameOf(t) == name : t == text;
        });
    }
    Rebuild();
    return q7::Success();
}

} // namespace q7emu
