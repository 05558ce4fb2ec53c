#include "card/FatExchange.h"

#include "link/NumberText.h"

namespace q7::fat {

void LineDrain::Sent(std::size_t bytes) {
    m_since = m_engine.GetClock().TickMs();
    m_lineMs = static_cast<std::uint32_t>(LineTimeMs(bytes, m_engine.Link().baud));
}

bool LineDrain::Drained() {
    return m_engine.GetClock().TickMs() - m_since >= m_lineMs;
}

WaitResult AwaitByte(Engine& engine, LineDrain& drain, bool pumpFirst, int pauseMs) {
    int attempts = 0;
    while (attempts < kWaitAttempts) {
        if (pumpFirst)
            engine.ProcessEvents();
        if (engine.StopRequested())
            return {WaitEnd::Stopped, 0};
        if (!engine.PortOpen())
            return {WaitEnd::Lost, 0};
        const ByteString got = LineExchange(engine).Read(1);
        if (!got.empty())
            return {WaitEnd::Byte, got[0]};
        if (engine.CheckDeviceLost())
            return {WaitEnd::Lost, 0};
        // Until the last bytes are out, the module cannot have answered yet.
        if (drain.Drained())
            ++attempts;
        if (pauseMs > 0)
            engine.GetClock().SleepMs(pauseMs);
    }
    return {WaitEnd::None, 0};
}

std::int64_t BlockCount(std::uint64_t size, unsigned blockSize) {
    if (blockSize == 0)
        return 1;
    return static_cast<std::int64_t>((size + blockSize - 1) / blockSize);
}

double SecondsSince(Clock& clock, std::uint32_t startTick) {
    return static_cast<double>(clock.TickMs() - startTick) / 1000.0;
}

std::string EndLineTail(NumberFormat& numbers, double seconds, std::uint64_t bytes,
                        const std::string& outcome) {
    const double divisor = seconds < 0.001 ? 0.001 : seconds;
    const double rate = static_cast<double>(bytes) / divisor * 10.0;
    return FormatNumber(numbers, seconds, 3, 3) + " Secs, Throughput " +
           FormatNumber(numbers, rate, 6, 1) + " Baud " + outcome;
}

std::string StoppedText(const char* transfer, WaitEnd end) {
    return std::string(transfer) +
           (end == WaitEnd::Lost ? " aborted, the device was lost" : " aborted, stopped");
}

} // namespace q7::fat
