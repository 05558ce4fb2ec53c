#include "diagnostics/PacketEcho.h"

#include "diagnostics/CardVerify.h"
#include "link/LineExchange.h"

#include <algorithm>
#include <cstdio>

namespace q7 {
namespace {

void Log(const LogSink& sink, std::string_view line) {
    if (sink)
        sink(line);
}

} // namespace

std::string EchoCountsText(const PacketEcho::Counts& counts) {
    return "Sent =" + std::to_string(counts.sent) + " Errs=" + std::to_string(counts.errors);
}

void PacketEcho::Run(Engine& engine, TestRandom& random, const std::function<int()>& packetSize,
                     const std::function<void(const std::string&)>& showCounts,
                     const LogSink& sink) {
    if (!engine.PortOpen()) {
        Log(sink, NoModuleLine("Echo"));
        return;
    }
    m_stop = false;
    m_running = true;
    m_counts = {};
    LineExchange port(engine);
    const ReadMode oldMode = port.GetReadMode();
    port.SetReadMode(ReadMode::Normal);
    const Byte start[] = {'Z'};
    port.Write(start);
    std::string endLine = "Echo test stopped";
    while (!m_stop) {
        if (engine.StopRequested())
            break;
        if (!engine.PortOpen() || engine.CheckDeviceLost()) {
            endLine = "Echo test ended: the device was lost";
            break;
        }
        const int chosen = std::clamp(packetSize ? packetSize() : 0, 0, kEchoPacketMax);
        const int n = chosen != 0 ? chosen : static_cast<int>(1 + random.Draw(99));
        ByteString packet(static_cast<std::size_t>(n));
        for (Byte& b : packet)
            b = static_cast<Byte>(1 + random.Draw(255));
        port.Write(packet);

        ByteString received;
        port.ReadMore(received, ReadRule{.count = packet.size(),
                                         .emptyReads = kEchoEmptyReads,
                                         .chunk = static_cast<int>(packet.size())});
        if (received.size() == packet.size()) {
            ByteString surplus;
            port.ReadMore(surplus,
                          ReadRule{.count = kEchoSurplusMax,
                                   .quietMs = std::max(LineTimeMs(2, engine.Link().baud), 1)});
            m_counts.surplus += static_cast<std::int64_t>(surplus.size());
        }
        ++m_counts.sent;
        ++m_counts.packets;
        if (received != packet) {
            char errors[16];
            std::snprintf(errors, sizeof errors, "%X", port.ReadAndClearLineErrors());
            Log(sink, "Error in packet " + std::to_string(m_counts.packets));
            Log(sink, "Sent_____=>" + HexOfBytes(packet));
            Log(sink, "Received_<=" + HexOfBytes(received));
            Log(sink, std::string("Errors ") + errors);
            ++m_counts.errors;
        }
        if (showCounts)
            showCounts(EchoCountsText(m_counts));
        engine.ProcessEvents();
    }
    if (engine.PortOpen())
        port.SetReadMode(oldMode);
    std::string surplusNote;
    if (m_counts.surplus > 0)
        surplusNote = ", " + std::to_string(m_counts.surplus) + " surplus bytes discarded";
    Log(sink, endLine + ", " + EchoCountsText(m_counts) + surplusNote);
    m_running = false;
}

} // namespace q7
