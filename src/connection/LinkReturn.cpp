/*
 * Judges whether a port name is worth waiting for and runs the wait itself. WaitForLinkReturn
 * alternates the caller's attempt with engine waits until success, a stop request or the end of
 * the time budget.
 */
#include "connection/LinkReturn.h"

#include "link/PortName.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace q7 {

bool PortCanComeBack(const std::string& portName) {
    if (portName.empty())
        return false;
    if (SchemeOf(portName) != PortScheme::Local)
        return true;
    if (portName.starts_with("/dev/serial/by-id/"))
        return true;
    std::error_code ec;
    // Looks at the link itself, not its target, so a link whose device has gone still counts. An
    // error gives false, not an exception.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(portName, ec));
}

std::string WaitSecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds < 0 ? 0.0 : seconds);
    return text;
}

LinkReturn WaitForLinkReturn(Engine& engine, const std::string& portName, int waitSeconds,
                             const std::function<bool()>& attempt, const LogSink& log) {
    Clock& clock = engine.GetClock();
    const auto say = [&log](const std::string& line) {
        if (log)
            log(line);
    };
    say("Link dropped on " + portName + ": waiting up to " + std::to_string(waitSeconds) +
        " s for it to come back");
    const std::uint32_t start = clock.TickMs();
    const std::uint32_t budgetMs = static_cast<std::uint32_t>(std::max(waitSeconds, 0)) * 1000U;
    LinkReturn result;
    for (;;) {
        ++result.attempts;
        result.back = attempt && attempt();
        // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 0x100 is 512
        // ms.
        const std::uint32_t spent = clock.TickMs() - start;
        result.seconds = static_cast<double>(spent) / 1000.0;
        if (result.back || engine.StopRequested() || spent >= budgetMs)
            break;
        // The last wait is cut to what is left: with 1000 ms allowed and 900 spent it lasts 100,
        // not 250.
        engine.WaitWithEvents(
            static_cast<int>(std::min<std::uint32_t>(kReturnRetryMs, budgetMs - spent)));
    }
    if (result.back)
        say("Link back on " + portName + " after " + WaitSecondsText(result.seconds) + " s");
    else
        say("Link not back on " + portName + " after " + WaitSecondsText(result.seconds) + " s");
    return result;
}

} // namespace q7
