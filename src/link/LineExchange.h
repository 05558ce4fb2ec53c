#pragma once
// The one way to talk to the module outside sendcmd: raw writes that note how long the
// bytes need on the line, and one read loop whose end rule is a parameter. The stop
// and lost-device checks of every such loop live here, so a sector read, a flash page,
// a listing, the echo test and the FAT transfers end the same way on a pulled adapter
// or a closed window.

#include "link/Bytes.h"
#include "link/Services.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace q7 {

class Engine;

// When a ReadMore loop ends. Any rule left at 0 does not apply; at least one of count,
// emptyReads, quietMs or deadlineMs must be set, or the loop would never end on its own.
struct ReadRule {
    // Ends once `into` holds this many bytes; reads never ask for more than what is
    // still missing, so the loop never takes a byte beyond it.
    std::size_t count = 0;
    // Ends after this many empty reads in a row (a byte resets the count). With
    // afterDrain, reads only count once the bytes written last have left the line.
    int emptyReads = 0;
    bool afterDrain = false;
    // Ends once nothing has come for this many milliseconds (a quiet line).
    int quietMs = 0;
    // Ends this many milliseconds after the loop started, whatever still comes.
    int deadlineMs = 0;
    // Bytes asked of each read (capped by what count still lacks).
    int chunk = 1;
    // Lets the window process its events before each read.
    bool pumpFirst = false;
    // Sleeps this long after each empty read (without events).
    int pauseMs = 0;
    // A lost device and a stop end the loop; CheckResp-style reads of what is already
    // waiting may leave the stop to the caller.
    bool honourStop = true;
};

enum class ReadEnd {
    Count,      // count reached
    EmptyReads, // emptyReads empty reads in a row
    Quiet,      // the line was quiet for quietMs
    Deadline,   // deadlineMs passed
    Stopped,    // the waits were stopped (Engine::StopWaits)
    Lost,       // no port, or the device went away (logged once by the engine)
};

class LineExchange {
  public:
    explicit LineExchange(Engine& engine);

    // Hands the bytes to the system and notes when they will have left the line (at the
    // link's speed, 10 bits a byte). Returns the count handed over.
    int Write(std::span<const Byte> bytes);
    // Notes that `bytes` handed over just now need their line time from now on (a block
    // written in pieces counts as a whole from its last piece).
    void NoteSent(std::size_t bytes);
    // True once the bytes written last have had time to leave the line.
    bool Drained();

    // 0 to maxCount bytes under the current read mode, straight from the port.
    ByteString Read(int maxCount);
    // Reads into `into` until the rule ends the loop; returns why it ended.
    ReadEnd ReadMore(ByteString& into, const ReadRule& rule);

    void Discard();
    void Flush();
    ReadMode GetReadMode() const;
    void SetReadMode(ReadMode mode);
    unsigned ReadAndClearLineErrors();
    void SetDtr(bool on);
    void SetRts(bool on);
    // The line settings at a new speed (the speed switch): false when the port refuses.
    bool ReadSettings();
    bool WriteSettings(int baud);
    std::string FixedSpeedReason() const;

  private:
    Engine& m_engine;
    SerialPort& m_port;
    std::uint32_t m_writtenAt = 0;
    std::uint32_t m_lineMs = 0;
};

// Quick read mode for a data phase; the normal mode is back on every way out.
class QuickReads {
  public:
    explicit QuickReads(LineExchange& line) : m_line(line) { m_line.SetReadMode(ReadMode::Quick); }
    ~QuickReads() { Normal(); }
    QuickReads(const QuickReads&) = delete;
    QuickReads& operator=(const QuickReads&) = delete;
    void Normal() { m_line.SetReadMode(ReadMode::Normal); }

  private:
    LineExchange& m_line;
};

// The busy cursor for as long as a long exchange runs.
class BusyScope {
  public:
    explicit BusyScope(Prompts& prompts) : m_prompts(prompts) { m_prompts.SetBusy(true); }
    ~BusyScope() { m_prompts.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    Prompts& m_prompts;
};

} // namespace q7
