#include "card/FatFileWrite.h"

#include "card/FatCommands.h"
#include "card/FatExchange.h"
#include "link/WholeFile.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

namespace q7 {

using namespace fat;

namespace {

// The largest piece of a block handed to the port at once.
constexpr std::size_t kPieceBytes = 4096;

// Reports one failure: the line (or, for a message box, nothing more), a red bar.
struct Failer {
    ProgressSink& progress;
    const LogSink& sink;
    Status Line(std::string line) {
        progress.SetColour(ProgressColour::Red);
        if (sink)
            sink(line);
        return Fail(std::move(line));
    }
    Status Shown(Prompts& prompts, std::string message) {
        progress.SetColour(ProgressColour::Red);
        prompts.Message(message);
        return Fail(std::move(message));
    }
};

// Writes one block in pieces, so that the window stays live and a stop or a lost
// device ends it; on the line it is the same stream. WaitEnd::Byte when all went.
WaitEnd WriteBlock(Engine& engine, LineExchange& port, std::span<const Byte> block) {
    for (std::size_t at = 0; at < block.size(); at += kPieceBytes) {
        if (at != 0) {
            engine.ProcessEvents();
            if (engine.StopRequested())
                return WaitEnd::Stopped;
            if (!engine.PortOpen() || engine.CheckDeviceLost())
                return WaitEnd::Lost;
        }
        port.Write(block.subspan(at, std::min(kPieceBytes, block.size() - at)));
    }
    return WaitEnd::Byte;
}

// The data phase: blocks of b bytes (the whole file when b is 0), each but the last
// acknowledged by the module before the next goes.
struct BlockSender {
    Engine& engine;
    LineExchange& port;
    Failer& fail;
    ProgressSink& progress;
    const LogSink& sink;
    bool logAll;

    // p: the 1-based position of the next byte to send, past the end afterwards;
    // logBuffer: with logAll, the bytes sent since the last log line.
    Status Send(std::span<const Byte> data, unsigned b, std::int64_t& position, std::uint64_t& p,
                ByteString& logBuffer) {
        const std::uint64_t n = data.size();
        const std::uint64_t step = b == 0 ? (n == 0 ? 1 : n) : b;
        while (p <= n) {
            const std::uint64_t length = std::min<std::uint64_t>(step, n - p + 1);
            const std::span<const Byte> block =
                data.subspan(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(length));
            if (const WaitEnd broken = WriteBlock(engine, port, block); broken != WaitEnd::Byte)
                return fail.Line(StoppedText("Write FAT", broken) + ", i =" + std::to_string(p));
            // Counted from the last piece: at worst the wait starts counting late.
            port.NoteSent(block.size());
            if (logAll)
                logBuffer.insert(logBuffer.end(), block.begin(), block.end());

            WaitResult ack{WaitEnd::Byte, kAck};
            if (b != 0 && p + b <= n) {
                ack = AwaitByte(port, true, 0);
                if (ack.end == WaitEnd::Byte && logAll) {
                    if (sink)
                        sink("[" + HexOfBytes(logBuffer) + "] <" +
                             HexOfBytes(ByteString{ack.byte}) + ">");
                    logBuffer.clear();
                }
            }
            progress.SetPosition(++position);
            if (ack.end == WaitEnd::Lost || ack.end == WaitEnd::Stopped)
                return fail.Line(StoppedText("Write FAT", ack.end) + ", i =" + std::to_string(p));
            if (ack.end == WaitEnd::None)
                return fail.Line("Transfer aborted, too many waits, i =" + std::to_string(p));
            // A refusal means the module has left the transfer: whatever followed would
            // reach its command parser.
            if (ack.byte == kNak)
                return fail.Line("Transfer aborted, <Nak> after the block, i =" +
                                 std::to_string(p));
            p += step;
        }
        return Success();
    }
};

} // namespace

Status WriteFatFile(Engine& engine, const std::string& pcPath, Byte handshake,
                    const std::string& cardName, ProgressSink& progress, bool resetProgress,
                    bool logAll, const LogSink& sink) {
    Prompts& prompts = engine.GetPrompts();
    Clock& clock = engine.GetClock();
    const auto log = [&sink](const std::string& line) {
        if (sink)
            sink(line);
    };
    Failer fail{progress, sink};
    progress.SetColour(ProgressColour::Lime);

    // The size first: a file the size field cannot carry is never read into memory.
    std::error_code ec;
    const std::uintmax_t onDisk = std::filesystem::file_size(pcPath, ec);
    if (!ec && onDisk > kFatFileMaxBytes)
        return fail.Shown(prompts, pcPath + " holds " + std::to_string(onDisk) +
                                       " bytes; a card file holds at most 4294967295 bytes. "
                                       "Nothing was sent");
    Result<ByteString> read = ReadFileWhole(pcPath, kFatFileMaxBytes);
    if (!read)
        return fail.Shown(prompts, read.Message());
    const ByteString& data = *read;
    const std::uint64_t n = data.size();

    const unsigned b = handshake & 0x3F;
    const std::int64_t blocks = BlockCount(n, b);
    std::int64_t position = resetProgress ? 0 : progress.Position();
    const std::int64_t finalPosition = position + blocks;
    if (resetProgress) {
        progress.SetMaximum(blocks);
        progress.SetPosition(0);
    }

    if (!engine.PortOpen())
        return fail.Line("Write file FAT " + Decoderesp(ExchangeTransaction(false, {})));

    const CommandBytes command =
        BuildWriteFatCommand(handshake, cardName, static_cast<std::uint32_t>(n));
    LineExchange port(engine);
    // A late byte of an earlier command must not pass for the first acknowledgement.
    port.Discard();
    const int written = port.Write(command);
    port.Flush();
    port.NoteSent(command.size());
    if (written < static_cast<int>(command.size()))
        prompts.Message("Write failure");

    const std::uint32_t start = clock.TickMs();
    const std::string appendNote = (handshake & 0x80) != 0 ? ", with Append" : "";
    QuickReads quick(port);

    const WaitResult first = AwaitByte(port, false, 1);
    if (first.end == WaitEnd::Lost || first.end == WaitEnd::Stopped)
        return fail.Line(StoppedText("Write FAT", first.end));
    if (first.end == WaitEnd::None)
        return fail.Line("Timeout on first ACK");
    log("Start Write FAT, " + std::to_string(n) +
        " Bytes, Handshaking=" + std::to_string(handshake & 0x7F) + appendNote + " [" +
        HexOfBytes(command) + "] <" + HexOfBytes(ByteString{first.byte}) + ">");
    if (first.byte != kAck)
        return fail.Line("Abort response from start of transfer = " + std::to_string(first.byte));

    BusyScope busy(prompts);
    engine.ProcessEvents();

    // p: the 1-based position of the next byte to send.
    std::uint64_t p = 1;
    ByteString logBuffer;
    BlockSender sender{engine, port, fail, progress, sink, logAll};
    if (Status sent = sender.Send(data, b, position, p, logBuffer); !sent)
        return sent;

    const WaitResult last = AwaitByte(port, true, 0);
    if (last.end == WaitEnd::Lost || last.end == WaitEnd::Stopped)
        return fail.Line(StoppedText("Write FAT", last.end) + ", i =" + std::to_string(p));
    if (last.end == WaitEnd::None)
        return fail.Line("Ack wait aborted, too many waits, i =" + std::to_string(p));

    const double seconds = SecondsSince(clock, start);
    if (logAll)
        log("[" + HexOfBytes(logBuffer) + "]");
    const Transaction final = ExchangeTransaction(true, ByteString{last.byte});
    const std::string endLine =
        "End Write FAT, " + EndLineTail(engine.Numbers(), seconds, n, Decoderesp(final));
    log(endLine);
    quick.Normal();
    if (last.byte != kAck) {
        // Only 0x06 means the module has the whole file.
        progress.SetColour(ProgressColour::Red);
        return Fail(endLine);
    }
    progress.SetPosition(finalPosition);
    return Success();
}

} // namespace q7
