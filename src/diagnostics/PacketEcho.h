#pragma once
// The packet echo test of the serial line: after a "Z" the module sends back every byte;
// the PC sends packets of random bytes (never 0x00) and compares what comes back. Only
// "Stop", closing the window or losing the device end it, each with one line.

#include "diagnostics/TestRandom.h"
#include "link/Engine.h"

#include <cstdint>
#include <functional>
#include <string>

namespace q7 {

inline constexpr int kEchoPacketMax = 100;
inline constexpr int kEchoPacketDefault = 30;
// Reads in a row that bring nothing, after which a packet counts as complete.
inline constexpr int kEchoEmptyReads = 5;
// Surplus echo bytes taken off the line after a packet before it is given up as quiet:
// bounds a module that keeps sending.
inline constexpr std::size_t kEchoSurplusMax = 4096;

class PacketEcho {
  public:
    struct Counts {
        std::int64_t packets = 0;
        std::int64_t sent = 0;
        std::int64_t errors = 0;
        // Echoed bytes beyond their packet, discarded so that they never count
        // against the next one.
        std::int64_t surplus = 0;
    };

    // packetSize: the "Packet Size" value, read before every packet (0: random, 1 to 99).
    // showCounts: the group's label text after every packet.
    void Run(Engine& engine, TestRandom& random, const std::function<int()>& packetSize,
             const std::function<void(const std::string&)>& showCounts, const LogSink& sink);
    void Stop() { m_stop = true; }
    bool Running() const { return m_running; }
    const Counts& Totals() const { return m_counts; }

  private:
    bool m_stop = false;
    bool m_running = false;
    Counts m_counts;
};

// "Sent =12 Errs=0", the group's label.
std::string EchoCountsText(const PacketEcho::Counts& counts);

} // namespace q7
