#include "link/LineExchange.h"

#include "link/Engine.h"

#include <algorithm>

namespace q7 {

LineExchange::LineExchange(Engine& engine) : m_engine(engine), m_port(engine.Port()) {}

int LineExchange::Write(std::span<const Byte> bytes) {
    const int handed = m_port.Write(bytes);
    NoteSent(bytes.size());
    return handed;
}

void LineExchange::NoteSent(std::size_t bytes) {
    // A write returns once the system has the bytes, not once they are on the line: the
    // module cannot have answered before they are out. (A flush would block for whole
    // sleep slices; the time is known from the speed.)
    m_writtenAt = m_engine.GetClock().TickMs();
    m_lineMs = static_cast<std::uint32_t>(LineTimeMs(bytes, m_engine.Link().baud));
}

bool LineExchange::Drained() {
    return m_engine.GetClock().TickMs() - m_writtenAt >= m_lineMs;
}

ByteString LineExchange::Read(int maxCount) {
    return m_port.Read(maxCount);
}

ReadEnd LineExchange::ReadMore(ByteString& into, const ReadRule& rule) {
    Clock& clock = m_engine.GetClock();
    const std::uint32_t startMs = clock.TickMs();
    std::uint32_t lastByteMs = startMs;
    int empty = 0;
    for (;;) {
        if (rule.count > 0 && into.size() >= rule.count)
            return ReadEnd::Count;
        if (rule.pumpFirst)
            m_engine.ProcessEvents();
        if (rule.honourStop && m_engine.StopRequested())
            return ReadEnd::Stopped;
        if (!m_engine.PortOpen())
            return ReadEnd::Lost;
        int ask = std::max(rule.chunk, 1);
        if (rule.count > 0)
            ask = static_cast<int>(std::min<std::size_t>(ask, rule.count - into.size()));
        const ByteString got = m_port.Read(ask);
        const std::uint32_t now = clock.TickMs();
        if (!got.empty()) {
            into.insert(into.end(), got.begin(), got.end());
            empty = 0;
            lastByteMs = now;
        } else {
            if (m_engine.CheckDeviceLost())
                return ReadEnd::Lost;
            if (!rule.afterDrain || Drained())
                ++empty;
            if (rule.pauseMs > 0)
                clock.SleepMs(rule.pauseMs);
            if (rule.emptyReads > 0 && empty >= rule.emptyReads)
                return ReadEnd::EmptyReads;
            if (rule.quietMs > 0 && now - lastByteMs >= static_cast<std::uint32_t>(rule.quietMs))
                return ReadEnd::Quiet;
        }
        if (rule.deadlineMs > 0 && now - startMs >= static_cast<std::uint32_t>(rule.deadlineMs))
            return ReadEnd::Deadline;
    }
}

void LineExchange::Discard() {
    m_port.Discard();
}

void LineExchange::Flush() {
    m_port.Flush();
}

ReadMode LineExchange::GetReadMode() const {
    return m_port.GetReadMode();
}

void LineExchange::SetReadMode(ReadMode mode) {
    m_port.SetReadMode(mode);
}

unsigned LineExchange::ReadAndClearLineErrors() {
    return m_port.ReadAndClearLineErrors();
}

void LineExchange::SetDtr(bool on) {
    m_port.SetDtr(on);
}

void LineExchange::SetRts(bool on) {
    m_port.SetRts(on);
}

bool LineExchange::ReadSettings() {
    return m_port.ReadSettings();
}

bool LineExchange::WriteSettings(int baud) {
    return m_port.WriteSettings(baud);
}

std::string LineExchange::FixedSpeedReason() const {
    return m_port.FixedSpeedReason();
}

} // namespace q7
