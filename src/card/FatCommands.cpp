/*
 * Builds the '@' commands for files on the card and reads the directory listing, whose length is
 * not known beforehand. The builders only assemble bytes; the two CheckFields functions look at
 * coordinates separately and return a text when one is refused. For a listing, the reply to
 * BuildDirFat goes to ReadRestOfListing, which appends bytes until the line falls quiet or a limit
 * is met, and then to DirListingLines, which splits it into names and a closing status.
 */
#include "card/FatCommands.h"

#include "link/Coordinates.h"
#include "link/LineExchange.h"

#include <algorithm>

namespace q7 {

namespace {

CommandBytes NamedCommand(Byte sub, const std::string& name) {
    CommandBytes c{'@', sub};
    AppendText(c, name);
    return c;
}

// Quiet time after which a listing counts as complete: at least 20 ms, and three byte
// times at slow speeds.
// A listing that keeps coming still lets the window live this often.
constexpr std::uint32_t kLiveListingPumpMs = 100;

// Whether the listing's status byte (Ack or Nak, alone after the last line feed) has
// come: names never hold those bytes.
bool EndsWithStatus(const ByteString& reply) {
    if (reply.empty() || (reply.back() != 0x06 && reply.back() != 0x15))
        return false;
    // A listing without names is the status byte alone. Otherwise a line feed must stand right
    // before it.
    return reply.size() == 1 || reply[reply.size() - 2] == 0x0A;
}

// At 9600 baud three bytes take about 3 ms, so the 20 ms apply; at 600 baud they take about 50 ms,
// and that is used instead.
int ListingQuietMs(int baud) {
    const int byteTimes = LineTimeMs(3, baud);
    return byteTimes > 20 ? byteTimes : 20;
}

} // namespace

CommandBytes BuildDisplayImageFat(const DisplayImageFatPanel& p, int deviceClass) {
    CommandBytes c = NamedCommand('m', p.fileName);
    Append(c, EncodeX(p.x, deviceClass));
    Append(c, EncodeY(p.y, deviceClass));
    Append(c, EncodeWord(p.indexH));
    Append(c, EncodeWord(p.indexL));
    return c;
}

std::optional<std::string> CheckFields(const DisplayImageFatPanel& p, int deviceClass) {
    return CoordinateRefusal({{"to Pos x", p.x, Axis::X}, {"Pos y", p.y, Axis::Y}}, deviceClass);
}

CommandBytes BuildDirFat(const std::string& pattern) {
    return NamedCommand('d', pattern);
}

CommandBytes BuildEraseFat(const std::string& name) {
    return NamedCommand('e', name);
}

CommandBytes BuildRunProgramFat(const std::string& name) {
    return NamedCommand('p', name);
}

CommandBytes BuildCopyScreenFat(const CopyScreenFatPanel& p, int deviceClass) {
    CommandBytes c{'@', 'c'};
    Append(c, EncodeX(p.x, deviceClass));
    Append(c, EncodeY(p.y, deviceClass));
    // Sizes are encoded like coordinates, so width takes the form of an x and height that of a y
    // for this device class.
    Append(c, EncodeX(p.width, deviceClass));
    Append(c, EncodeY(p.height, deviceClass));
    AppendText(c, p.fileName);
    return c;
}

std::optional<std::string> CheckFields(const CopyScreenFatPanel& p, int deviceClass) {
    return CoordinateRefusal({{"Pos x", p.x, Axis::X},
                              {"Pos y", p.y, Axis::Y},
                              {"Width", p.width, Axis::X},
                              {"Height", p.height, Axis::Y}},
                             deviceClass);
}

// The low six bits carry the block size, bit 7 append and bit 6 the absence of a double ack: 16
// with append and no double ack gives 0x10 + 0x80 + 0x40 = 0xD0. A size of 64 would leave 0 in the
// low bits.
Byte BuildWriteHandshake(int blockSize, bool append, bool doubleAck) {
    Byte b = static_cast<Byte>(blockSize & 0x3F);
    if (append)
        b |= 0x80;
    if (!doubleAck)
        b |= 0x40;
    return b;
}

CommandBytes BuildWriteFatCommand(Byte handshake, const std::string& cardName, std::uint32_t size) {
    CommandBytes c{'@', 't', handshake};
    AppendText(c, cardName);
    // The size goes high byte first: 1000 is sent as 00 00 03 E8.
    c.push_back(static_cast<Byte>(size >> 24));
    c.push_back(static_cast<Byte>(size >> 16));
    c.push_back(static_cast<Byte>(size >> 8));
    c.push_back(static_cast<Byte>(size));
    return c;
}

CommandBytes BuildReadFatCommand(Byte blockSize, const std::string& cardName) {
    CommandBytes c{'@', 'a', blockSize};
    AppendText(c, cardName);
    return c;
}

// "A", line feed, "B", line feed, 0x06 gives "A", "B" and "<Ack>". If more than one byte follows
// the last line feed, the closing line shows the whole reply in hex.
std::vector<std::string> DirListingLines(const ByteString& reply) {
    std::vector<std::string> lines;
    std::string line;
    for (Byte b : reply) {
        if (b == 0x0A) {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        line.push_back(static_cast<char>(b));
    }
    // What follows the last line feed is the status part.
    if (line.empty())
        lines.emplace_back("<No response>");
    else if (line.size() == 1 && static_cast<Byte>(line[0]) == 0x06)
        lines.emplace_back("<Ack>");
    else if (line.size() == 1 && static_cast<Byte>(line[0]) == 0x15)
        lines.emplace_back("<Nack>");
    else if (line.size() == 1)
        lines.push_back("<?" + std::to_string(static_cast<Byte>(line[0])) + ">");
    else
        lines.push_back("<" + HexOfBytes(reply) + ">");
    return lines;
}

// Returns a text only when a limit cut the listing; a quiet line, a stop and a lost port all
// return an empty one, with the bytes so far kept in reply.
std::string ReadRestOfListing(Engine& engine, ByteString& reply) {
    Clock& clock = engine.GetClock();
    LineExchange line(engine);
    const std::uint32_t quietMs = static_cast<std::uint32_t>(ListingQuietMs(engine.Link().baud));
    std::size_t lines =
        static_cast<std::size_t>(std::count(reply.begin(), reply.end(), Byte{0x0A}));
    const std::uint32_t start = clock.TickMs();
    std::uint32_t lastByte = start;
    std::uint32_t pumped = start;
    for (;;) {
        // The limits are tested before each read, so a line that never falls quiet cannot hold the
        // loop for ever.
        if (reply.size() >= kDirListingMaxBytes)
            return "Listing cut after " + std::to_string(kDirListingMaxBytes) + " bytes";
        if (lines >= kDirListingMaxLines)
            return "Listing cut after " + std::to_string(kDirListingMaxLines) + " lines";
        const std::uint32_t now = clock.TickMs();
        if (now - start >= kDirListingMaxMs)
            return "Listing cut after " + std::to_string(kDirListingMaxMs / 1000) + " s";
        if (now - pumped >= kLiveListingPumpMs) {
            engine.ProcessEvents();
            pumped = clock.TickMs();
        }
        // Tested after the events, which may have closed the port or asked for a stop.
        if (!engine.PortOpen() || engine.StopRequested())
            return {};
        const ByteString got = line.Read(1);
        if (!got.empty()) {
            reply.insert(reply.end(), got.begin(), got.end());
            lines += static_cast<std::size_t>(std::count(got.begin(), got.end(), Byte{0x0A}));
            lastByte = clock.TickMs();
            continue;
        }
        if (engine.CheckDeviceLost())
            return {};
        // Once the status byte is there a short silence is enough. Before it, the wait is at least
        // kDirListingGapMs, so a pause between names is not taken for the end.
        const std::uint32_t gapMs =
            EndsWithStatus(reply) ? quietMs : std::max(quietMs, kDirListingGapMs);
        if (clock.TickMs() - lastByte >= gapMs)
            return {};
    }
}

} // namespace q7
