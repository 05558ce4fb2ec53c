#include "card/FatFileRead.h"

#include "card/FatCommands.h"
#include "card/FatExchange.h"
#include "link/StagedFile.h"

#include <algorithm>

namespace q7 {

using namespace fat;

namespace {

// The pause after the command and after the empty file's acknowledgement.
constexpr int kPauseMs = 50;
// Empty reads in a row that end the data phase.
constexpr int kEmptyReads = 100;
// The final answer is read as up to this many bytes.
constexpr int kFinalAnswerBytes = 500;
// The longest the data phase goes without letting the window process its events.
constexpr std::uint32_t kLivePumpMs = 100;

// The four size bytes, high byte first; fewer when they did not come in time.
ByteString ReadSizeBytes(Engine& engine, LineExchange& port) {
    Clock& clock = engine.GetClock();
    ByteString sizeBytes = port.Read(4);
    // At slow speeds the four bytes outlast the normal read's few milliseconds.
    const std::uint32_t sizeStart = clock.TickMs();
    const std::uint32_t sizeAllowance =
        static_cast<std::uint32_t>(LineTimeMs(4, engine.Link().baud) + 5);
    while (sizeBytes.size() < 4 && clock.TickMs() - sizeStart < sizeAllowance &&
           engine.PortOpen() && !engine.StopRequested()) {
        const ByteString more = port.Read(static_cast<int>(4 - sizeBytes.size()));
        sizeBytes.insert(sizeBytes.end(), more.begin(), more.end());
        if (more.empty() && engine.CheckDeviceLost())
            break;
    }
    return sizeBytes;
}

// What the data phase works with.
struct DataPhase {
    Engine& engine;
    LineExchange& port;
    StagedFile& file;
    ProgressSink& progress;
    Byte b;          // bytes per acknowledgement, 0: all at once
    std::uint32_t s; // the file's size as the module sent it
    bool doubleAck;
    bool logAll;
    const LogSink& sink;
};

// How the data phase ended.
struct Received {
    std::uint64_t remaining = 0;
    WaitEnd stopped = WaitEnd::None;
    long acksSent = 0;
    ByteString ackLog;       // the acknowledgements since the last log line
    ByteString receiveLog;   // with logAll, the bytes since the last log line
    Status kept = Success(); // a failure to write the PC file's stage ends the phase
};

// Receives the file's bytes into the stage, acknowledging each block (ackLog: what
// was sent at the start). Ends when every byte came, after kEmptyReads empty reads of
// a drained line, or on a stop or a lost device. position follows the acknowledgements.
Received ReceiveData(const DataPhase& p, std::int64_t& position, ByteString ackLog) {
    Engine& engine = p.engine;
    LineExchange& port = p.port;
    Clock& clock = engine.GetClock();
    const Byte b = p.b;
    const ByteString ack{kAck};
    Received r;
    r.remaining = p.s;
    r.ackLog = std::move(ackLog);
    std::uint64_t sinceAck = 0;
    int emptyReads = 0;
    ByteString chunk;
    std::uint32_t pumped = clock.TickMs();
    while (r.remaining > 0 && emptyReads < kEmptyReads) {
        // Events are served at every acknowledgement; a long run without one (no
        // handshaking, a slow line) still lets the window live, so it can be closed.
        if (clock.TickMs() - pumped >= kLivePumpMs) {
            engine.ProcessEvents();
            pumped = clock.TickMs();
            if (engine.StopRequested()) {
                r.stopped = WaitEnd::Stopped;
                break;
            }
        }
        // Up to the next block boundary at once: no boundary is ever read past.
        std::uint64_t want = r.remaining;
        if (b != 0 && sinceAck < b)
            want = std::min<std::uint64_t>(want, b - sinceAck);
        want = std::min<std::uint64_t>(want, 4096);
        chunk = port.Read(static_cast<int>(want));
        if (chunk.empty()) {
            if (engine.StopRequested()) {
                r.stopped = WaitEnd::Stopped;
                break;
            }
            if (!engine.PortOpen() || engine.CheckDeviceLost()) {
                r.stopped = WaitEnd::Lost;
                break;
            }
            if (port.Drained())
                ++emptyReads;
            continue;
        }
        emptyReads = 0;
        if (Status kept = p.file.Append(chunk); !kept) {
            r.kept = std::move(kept);
            return r;
        }
        if (p.logAll)
            r.receiveLog.insert(r.receiveLog.end(), chunk.begin(), chunk.end());
        r.remaining -= chunk.size();
        sinceAck += chunk.size();
        if (b != 0 && sinceAck == b) {
            if (r.remaining > 0 && (r.remaining > b || !p.doubleAck || b == 1)) {
                if (p.logAll) {
                    if (p.sink)
                        p.sink("[" + HexOfBytes(r.ackLog) + "] <" + HexOfBytes(r.receiveLog) + ">");
                    r.receiveLog.clear();
                }
                engine.ProcessEvents();
                pumped = clock.TickMs();
                p.progress.SetPosition(++position);
                port.Write(ack);
                port.NoteSent(2);
                r.ackLog = ack;
                sinceAck = 0;
                ++r.acksSent;
            }
            // Otherwise the count stays at the boundary: the rest is already granted.
        }
    }
    return r;
}

} // namespace

Status ReadFatFile(Engine& engine, const std::string& pcPath, int blockSize,
                   const std::string& cardName, ProgressSink& progress, bool resetProgress,
                   bool logAll, bool doubleAck, const LogSink& sink) {
    Prompts& prompts = engine.GetPrompts();
    Clock& clock = engine.GetClock();
    LineExchange port(engine);
    const auto log = [&sink](const std::string& line) {
        if (sink)
            sink(line);
    };
    const auto failLine = [&](std::string line) -> Status {
        progress.SetColour(ProgressColour::Red);
        log(line);
        return Fail(std::move(line));
    };
    const auto failShown = [&](std::string message) -> Status {
        progress.SetColour(ProgressColour::Red);
        prompts.Message(message);
        return Fail(std::move(message));
    };
    progress.SetColour(ProgressColour::Lime);
    if (!engine.PortOpen())
        return failLine("Receive file FAT " + Decoderesp(ExchangeTransaction(false, {})));

    const Byte b = static_cast<Byte>(blockSize);
    const CommandBytes command = BuildReadFatCommand(b, cardName);
    // A late byte of an earlier command must not become the first size byte.
    port.Discard();
    port.Write(command);
    port.Flush();
    // The pause counts from when the command has left the line.
    clock.SleepMs(kPauseMs + LineTimeMs(command.size(), engine.Link().baud));

    const ByteString sizeBytes = ReadSizeBytes(engine, port);
    if (sizeBytes.size() < 4)
        return failShown("Timeout reading file length");
    const std::uint32_t s = std::uint32_t{sizeBytes[0]} << 24 | std::uint32_t{sizeBytes[1]} << 16 |
                            std::uint32_t{sizeBytes[2]} << 8 | std::uint32_t{sizeBytes[3]};
    log("Start Read FAT, Handshaking=" + std::to_string(b) + " [" + HexOfBytes(command) + "]" +
        " Filesize = " + std::to_string(s) + " Bytes " + " <" + HexOfBytes(sizeBytes) + ">");

    const std::int64_t blocks = BlockCount(s, b);
    std::int64_t position = resetProgress ? 0 : progress.Position();
    const std::int64_t finalPosition = position + blocks;
    if (resetProgress) {
        progress.SetMaximum(blocks);
        progress.SetPosition(0);
    }

    const ByteString ack{kAck};
    if (s == 0) {
        port.Write(ack);
        clock.SleepMs(kPauseMs);
        const ByteString answer = port.Read(kFinalAnswerBytes);
        progress.SetColour(ProgressColour::Red);
        const std::string line = "Read file on MC Fat, empty file " +
                                 Decoderesp(ExchangeTransaction(engine.PortOpen(), answer));
        log(line);
        return Fail(line);
    }

    // Received bytes go to the PC file's stage; a large file is streamed, never held,
    // and the size the module sent reserves nothing.
    StagedFile file(pcPath);
    QuickReads quick(port);
    const std::uint32_t start = clock.TickMs();
    BusyScope busy(prompts);
    engine.ProcessEvents();

    ByteString ackLog = ack;
    if (doubleAck && 1 < b && b < s)
        ackLog.push_back(kAck);
    port.Write(ackLog);
    // The first data byte cannot come before the acknowledgements and itself have passed.
    port.NoteSent(ackLog.size() + 1);

    const DataPhase phase{engine, port, file, progress, b, s, doubleAck, logAll, sink};
    Received r = ReceiveData(phase, position, std::move(ackLog));
    if (!r.kept)
        return failShown(r.kept.Message());
    quick.Normal();
    if (r.stopped != WaitEnd::None)
        return failLine(StoppedText("Read FAT", r.stopped));
    if (r.remaining > 0)
        return failLine("Timeout waiting for data");

    const ByteString answer = port.Read(kFinalAnswerBytes);
    if (logAll)
        log("[" + HexOfBytes(r.ackLog) + "] <" + HexOfBytes(r.receiveLog) + ">");
    if (answer.size() != 1 || answer[0] != kAck)
        return failLine("Incorrect acknowledgement " + std::to_string(r.acksSent));

    const double seconds = SecondsSince(clock, start);
    // The file first: the end line and success only once it is on the disk.
    if (Status committed = file.Commit(); !committed)
        return failShown(committed.Message());
    log("End Read FAT, " +
        EndLineTail(engine.Numbers(), seconds, s, Decoderesp(ExchangeTransaction(true, answer))));
    progress.SetPosition(finalPosition);
    return Success();
}

} // namespace q7
