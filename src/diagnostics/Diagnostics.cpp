/*
 * Runs the single-command diagnostics of the module and writes what they find to the log sink.
 * Each goes through Ask, which sends the command only with an open port and hands back the
 * transaction; the caller then judges the reply by its length and turns it into text. Reading a
 * flash page goes further, collecting the rest of the page after the first reply and offering to
 * save it.
 */
#include "diagnostics/Diagnostics.h"

#include "diagnostics/CardVerify.h"
#include "diagnostics/CsdRegister.h"
#include "diagnostics/FlashCommands.h"
#include "link/LineExchange.h"
#include "link/WholeFile.h"

namespace q7 {
namespace {

// An empty sink is allowed and drops the line.
void Log(const LogSink& sink, std::string_view line) {
    if (sink)
        sink(line);
}

// The transaction of one diagnostic, or nothing (with the line) without a module.
std::optional<Transaction> Ask(Engine& engine, std::string_view title, const CommandBytes& command,
                               SendOptions options, const LogSink& sink) {
    if (!engine.PortOpen()) {
        Log(sink, NoModuleLine(title));
        return std::nullopt;
    }
    Transaction t = engine.sendcmd(command, options, sink);
    if (!t.moduleAsked)
        return std::nullopt; // the port went away on the way: its own line said so
    return t;
}

// The length matters as much as the byte: a longer reply that begins with 0x15 is taken as page
// data. The size test also keeps data[0] from being read on an empty reply.
bool IsFlashRefusal(const ByteString& data) {
    return (data.size() == 1 || data.size() == 4) && data[0] == 0x15;
}

} // namespace

void ReadCsd(Engine& engine, const LogSink& sink) {
    const auto t = Ask(engine, "Read CSD", {'@', 'D'}, {.log = true, .showOutcome = false}, sink);
    if (!t)
        return;
    for (const std::string& line : CsdLines(t->reply, engine.Numbers()))
        Log(sink, line);
}

void CheckStack(Engine& engine, const LogSink& sink) {
    const auto t = Ask(engine, "Check Stack", {'h'}, {.log = false, .showOutcome = false}, sink);
    if (!t)
        return;
    if (t->reply.empty())
        Log(sink, "<No response>");
    else
        Log(sink, "Highest stack used= " + std::to_string(t->reply[0]));
}

// The two bytes are high byte first: 1 and 44 give RC = 300.
void GetExtendedRc(Engine& engine, const LogSink& sink) {
    const auto t =
        Ask(engine, "Get extended RC", {'x'}, {.log = false, .showOutcome = false}, sink);
    if (!t)
        return;
    if (t->reply.empty())
        Log(sink, "<No response>");
    else if (t->reply.size() == 2)
        Log(sink, "RC = " + std::to_string(t->reply[0] * 256 + t->reply[1]));
    else
        Log(sink, "<Incorrect response>");
}

void TouchCalibration(Engine& engine, const LogSink& sink) {
    const auto t = Ask(engine, "Touch Calibration", {'Y', 0xFF, 0x00},
                       {.log = true, .showOutcome = false}, sink);
    if (!t)
        return;
    // Two numbers of two bytes each, high byte first: 1, 64, 0, 240 logs 320 x 240.
    const ByteString& r = t->reply;
    if (r.empty())
        Log(sink, "<No response>");
    else if (r.size() == 4)
        Log(sink, std::to_string(r[0] * 256 + r[1]) + " x " + std::to_string(r[2] * 256 + r[3]));
    else
        Log(sink, "Unexpected response <" + HexOfBytes(r) + ">");
}

// Returns exactly kFlashPageBytes bytes or nothing. Only the low eight bits of page are sent, so
// 256 would ask for page 0.
std::optional<ByteString> ReadFlashPageBytes(Engine& engine, int page, const LogSink& sink) {
    const auto t = Ask(engine, "Misc test", {'X', 0x00, static_cast<Byte>(page)},
                       {.log = true, .showOutcome = false}, sink);
    if (!t)
        return std::nullopt;
    ByteString data = t->reply;
    // Tested before reading on, since a refusal is not the start of a page and the rest would be
    // waited for in vain.
    if (IsFlashRefusal(data)) {
        Log(sink, "<Nak> returned from read Flash");
        return std::nullopt;
    }
    // Continues from the bytes the first reply already brought, which count toward the page.
    const ReadEnd end = LineExchange(engine).ReadMore(
        data, ReadRule{.count = kFlashPageBytes, .emptyReads = kFlashEmptyReads});
    if (end == ReadEnd::Stopped || end == ReadEnd::Lost)
        return std::nullopt;
    if (data.size() < kFlashPageBytes) {
        Log(sink, "Error, Missing response from read Flash after " + std::to_string(data.size()) +
                      " bytes");
        return std::nullopt;
    }
    // Drops anything received beyond the page, so callers can rely on the size.
    data.resize(kFlashPageBytes);
    Log(sink, HexOfBytes(data));
    return data;
}

void ReadFlashPage(Engine& engine, int page, const std::string& saveFolder, const LogSink& sink) {
    const std::optional<ByteString> data = ReadFlashPageBytes(engine, page, sink);
    if (!data)
        return;
    Prompts& prompts = engine.GetPrompts();
    const auto path = prompts.SaveFile("Save Flash to file?", FileFilter{}, saveFolder, true);
    // Without a chosen path nothing is written; the page has already been logged in hex.
    if (!path)
        return;
    if (const Status saved = WriteFileWhole(*path, *data); !saved)
        prompts.Message(saved.Message());
}

// confirm goes out unchanged as the last byte, so the caller decides its value. The transaction is
// dropped because showOutcome leaves the reporting to sendcmd.
void EraseFlash(Engine& engine, std::uint8_t confirm, const LogSink& sink) {
    (void)Ask(engine, "Erase Flash", {'X', 0x80, confirm}, {.log = true, .showOutcome = true},
              sink);
}

} // namespace q7
