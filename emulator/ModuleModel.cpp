#include "ModuleModel.h"

#include "ModuleFraming.h"
#include "protocol/CardFields.h"
#include "protocol/FieldWidths.h"
#include "protocol/ModuleConstants.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace q7emu {
namespace {

using Kind = q7::CommandLengthResult::Kind;

std::uint32_t Sector24(std::span<const Byte> at) {
    return q7::SectorAddress(at[0], at[1], at[2]);
}

// A plausible version-2 CSD of a 1 GiB card (C_SIZE 2047: (2047 + 1) × 512 KiB),
// ending in its CRC7 and the stop bit.
constexpr std::array<Byte, 16> kCsd = {0x40, 0x0E, 0x00, 0x32, 0x5B, 0x59, 0x00, 0x00,
                                       0x07, 0xFF, 0x7F, 0x80, 0x0A, 0x40, 0x00, 0xB5};

// "h" (stack use) and "x" (extended result code) are single bytes the tool's length rules
// do not know; the module answers them.
bool IsDiagnosticQuery(Byte op) {
    return op == 'h' || op == 'x';
}

// An undecided length this far into a command, with no 0x00 among its last bytes, is a
// text still open: every fixed field of a command lies within its first 260 bytes, and
// at most a few bytes of fields follow a text's 0x00.
bool InsideOpenText(std::span<const Byte> command) {
    constexpr std::size_t kFieldsWithin = 512;
    constexpr std::size_t kTail = 64;
    return command.size() >= kFieldsWithin &&
           std::find(command.end() - kTail, command.end(), Byte{0x00}) == command.end();
}

} // namespace

ModuleRegisters::ModuleRegisters() : eraseConfirm(q7::kFlashEraseConfirmDefault) {}

ByteString ModuleRegisters::DefaultCsd() {
    return {kCsd.begin(), kCsd.end()};
}

std::optional<unsigned> BaudOfSpeedIndex(Byte index) {
    // Index 14 and 15 are sent for the nominal 128000 and 256000 too; the tool opens its
    // side at 129032 and 282353 for them, and so does the module.
    static constexpr unsigned kRates[16] = {110,   300,    600,    1200,  2400,  4800,
                                            9600,  14400,  19200,  0,     38400, 56000,
                                            57600, 115200, 129032, 282353};
    if (index >= 16 || kRates[index] == 0)
        return std::nullopt;
    return kRates[index];
}

ModuleModel::ModuleModel(const ModuleProfile& profile, Faults faults, Modes modes)
    : m_profile(profile), m_faults(std::move(faults)), m_modes(modes), m_status(profile.status),
      m_store(std::make_unique<MemoryCard>()) {}

std::size_t ModuleModel::Pending(Host host) const {
    const Framing& f = m_hosts[static_cast<std::size_t>(host)];
    return f.pending.size() - f.start;
}

bool ModuleModel::Waiting(Host host) const {
    const Framing& f = m_hosts[static_cast<std::size_t>(host)];
    return Pending(host) > 0 || f.writing || f.reading || f.swallow > 0;
}

std::size_t ModuleModel::DropPartial(Host host) {
    const std::size_t dropped = Pending(host);
    // The echo test is left running: only a power cycle ends it.
    Framing& f = m_hosts[static_cast<std::size_t>(host)];
    const bool echoing = f.echoing;
    f = Framing{};
    f.echoing = echoing;
    return dropped;
}

std::vector<Framed> ModuleModel::Receive(std::span<const Byte> bytes, Host host) {
    m_f = &m_hosts[static_cast<std::size_t>(host)];
    m_f->pending.insert(m_f->pending.end(), bytes.begin(), bytes.end());
    std::vector<Framed> out;
    while (m_f->start < m_f->pending.size()) {
        if (m_f->swallow > 0) {
            // Traced, never answered.
            const std::size_t take = std::min(m_f->swallow, m_f->pending.size() - m_f->start);
            Framed unit;
            unit.command.assign(m_f->pending.begin() + static_cast<long>(m_f->start),
                                m_f->pending.begin() + static_cast<long>(m_f->start + take));
            unit.trace = q7::HexOfBytes(unit.command);
            unit.data = true;
            m_f->start += take;
            m_f->swallow -= take;
            out.push_back(std::move(unit));
            continue;
        }
        if (ReceiveFileData(out))
            continue;
        const std::span<const Byte> rest(m_f->pending.data() + m_f->start,
                                         m_f->pending.size() - m_f->start);
        if (m_modes.echoOnZ && rest[0] == 'Z') {
            // Only a "Z" where a command starts begins the echo test (never a byte of
            // file data); it is not answered itself.
            Framed unit;
            unit.command = {'Z'};
            unit.trace = "5A";
            ++m_f->start;
            m_f->echoing = true;
            ApplyFaults(unit.reply, false);
            out.push_back(std::move(unit));
            continue;
        }
        if (rest.size() < m_f->measureAt)
            break; // the command's length is known and it is not complete yet
        if (m_f->openTextFrom > 0) {
            // Inside a long text: only its 0x00 can decide the length.
            const auto from = rest.begin() + static_cast<long>(m_f->openTextFrom);
            if (std::find(from, rest.end(), Byte{0x00}) == rest.end()) {
                m_f->openTextFrom = rest.size();
                break;
            }
        }
        if (IsDiagnosticQuery(rest[0])) {
            Framed unit;
            unit.command = {rest[0]};
            ++m_f->start;
            unit.trace = q7::HexOfBytes(unit.command);
            if (rest[0] == 'h')
                unit.reply = {m_registers.stackUse};
            else
                unit.reply = {static_cast<Byte>(m_registers.extendedRc >> 8),
                              static_cast<Byte>(m_registers.extendedRc)};
            ApplyFaults(unit.reply);
            out.push_back(std::move(unit));
            continue;
        }
        // Framed by the layouts the tool writes for this class, as the module reads them.
        const auto measured = ModuleCommandLength(rest, DeviceClass(), (m_status & 0x08) == 0);
        if (measured.kind == Kind::Unhandled) {
            // Resync on the next byte; an unknown sub-opcode goes with its "@".
            out.push_back(Drop(rest[0] == '@' ? 2 : 1));
            continue;
        }
        if (measured.kind == Kind::NeedMore) {
            if (measured.length > kMaxCommandBytes) {
                out.push_back(Drop(1));
                continue;
            }
            // Measured again once the known length has come in, or, deep in a text
            // still open, once a 0x00 comes: a long command coming in pieces is
            // measured a few times, not once a piece.
            m_f->measureAt = measured.length;
            m_f->openTextFrom = measured.length == 0 && InsideOpenText(rest) ? rest.size() : 0;
            break;
        }
        m_f->measureAt = 0;
        m_f->openTextFrom = 0;
        Framed unit;
        unit.command.assign(rest.begin(), rest.begin() + static_cast<long>(measured.length));
        m_f->start += measured.length;
        unit.trace = q7::HexOfBytes(unit.command);
        if (m_input)
            m_input->Cancel(); // whatever waited for a touch, the host has moved on
        unit.reply = Answer(unit.command, unit);
        // A card command the card refused does not reach the screen either.
        const bool refusedByCard = unit.command[0] == '@' && unit.reply == ByteString{kNak};
        if (m_hook && !refusedByCard)
            m_hook(unit.command, unit.reply);
        ApplyFaults(unit.reply);
        if (unit.reply != ByteString{kAck})
            unit.newBaud.reset(); // only an acknowledged change switches the speed
        out.push_back(std::move(unit));
    }
    // Keep the buffer from growing with everything ever received.
    if (m_f->start == m_f->pending.size()) {
        m_f->pending.clear();
        m_f->start = 0;
    } else if (m_f->start > 4096 && m_f->start * 2 > m_f->pending.size()) {
        m_f->pending.erase(m_f->pending.begin(),
                           m_f->pending.begin() + static_cast<long>(m_f->start));
        m_f->start = 0;
    }
    return out;
}

Framed ModuleModel::Drop(std::size_t count) {
    count = std::min(count, m_f->pending.size() - m_f->start);
    m_f->measureAt = 0;
    m_f->openTextFrom = 0;
    Framed unit;
    unit.unknown = true;
    unit.command.assign(m_f->pending.begin() + static_cast<long>(m_f->start),
                        m_f->pending.begin() + static_cast<long>(m_f->start + count));
    m_f->start += count;
    unit.trace = q7::HexOfBytes(unit.command);
    unit.reply = {kNak};
    ApplyFaults(unit.reply);
    return unit;
}

void ModuleModel::ApplyFaults(ByteString& reply, bool countsAsCommand) {
    if (countsAsCommand)
        ++m_commands;
    if (m_faults.silent || (m_faults.dropAfter >= 0 && m_commands > m_faults.dropAfter)) {
        reply.clear();
        return;
    }
    if (m_faults.nak) {
        reply = {kNak};
        return;
    }
    if (m_faults.garbage) {
        for (auto& b : reply) {
            do {
                m_garbageSeed = m_garbageSeed * 1664525u + 1013904223u;
                b = static_cast<Byte>(m_garbageSeed >> 24);
            } while (b == kAck || b == kNak);
        }
    }
}

ByteString ModuleModel::Answer(std::span<const Byte> command, Framed& unit) {
    if (m_input) {
        const PanelInput::Start start = m_input->Begin(command);
        if (start.handled) {
            if (start.reply)
                return *start.reply;
            unit.held = true;
            unit.holdMs = start.holdMs;
            return {};
        }
    }
    switch (command[0]) {
    case 'U':
        return {kAck};
    case 'V':
        return {m_profile.version.begin(), m_profile.version.end()};
    case 'z':
        // Bit 7: a card in the slot.
        return {m_cardState.present ? m_status : static_cast<Byte>(m_status & ~0x80)};
    case 'R':
        return {0x00, 0x00}; // black until a panel is drawn on
    case 'o':
        return ByteString(4, 0x00); // no touch
    case 'X':
        return AnswerFlash(command[1], command[2]);
    case 'Y':
        return AnswerControl(command[1], command[2]);
    case 'Q':
        unit.newBaud = BaudOfSpeedIndex(command[1]);
        if (!unit.newBaud)
            return {kNak};
        return {kAck};
    case '$':
        if (command.size() > 1 && command[1] == 'C')
            return ByteString(3, 0x00); // the floating pointer's coordinates
        return {kAck};
    case '@':
        return AnswerCard(command, unit);
    default:
        return {kAck};
    }
}

ByteString ModuleModel::AnswerControl(Byte sub, Byte value) {
    // The switches that show in the card status byte follow what was sent.
    const auto setBit = [&](Byte bit, bool on) {
        m_status = static_cast<Byte>(on ? (m_status | bit) : (m_status & ~bit));
    };
    switch (sub) {
    case 0x06: // image format: 0 is the new format, shown as a clear bit 3
        setBit(0x08, value != 0);
        break;
    case 0x07: // text indent: 0 indents the first line only, shown as a clear bit 2
        setBit(0x04, value != 0);
        break;
    case 0x08: // FAT write protection
        setBit(0x10, value != 0);
        break;
    case 0xFF: // touch calibration: two words
        return {static_cast<Byte>(m_registers.touchWidth >> 8),
                static_cast<Byte>(m_registers.touchWidth),
                static_cast<Byte>(m_registers.touchHeight >> 8),
                static_cast<Byte>(m_registers.touchHeight)};
    default:
        break;
    }
    return {kAck};
}

// "X" 00 page: the page; "X" 80 confirm: the erase, refused for a wrong confirmation.
ByteString ModuleModel::AnswerFlash(Byte sub, Byte value) {
    ByteString& flash = m_registers.flash;
    const std::size_t pageBytes = ModuleRegisters::kFlashPageBytes;
    if (sub == 0x00) {
        const std::size_t at = std::size_t{value} * pageBytes;
        if (at + pageBytes > flash.size())
            return {kNak};
        return {flash.begin() + static_cast<long>(at),
                flash.begin() + static_cast<long>(at + pageBytes)};
    }
    if (sub == 0x80) {
        if (value != m_registers.eraseConfirm)
            return {kNak};
        std::fill(flash.begin(), flash.end(), Byte{0xFF});
    }
    return {kAck};
}

// The echo of one burst, with the echo faults.
ByteString ModuleModel::Echo(std::span<const Byte> bytes) {
    ByteString reply(bytes.begin(), bytes.end());
    if (reply.empty())
        return reply;
    ++m_echoBursts;
    const EchoFaults& f = m_faults.echo;
    if (f.corruptEvery > 0 && m_echoBursts % f.corruptEvery == 0)
        reply[0] = static_cast<Byte>(~reply[0]);
    if (f.dropEvery > 0 && m_echoBursts % f.dropEvery == 0)
        reply.pop_back();
    return reply;
}

// File data in, or acknowledgements for file data out, or the echo test; false when the
// bytes are commands.
bool ModuleModel::ReceiveFileData(std::vector<Framed>& out) {
    if (m_f->echoing) {
        Framed unit;
        unit.command.assign(m_f->pending.begin() + static_cast<long>(m_f->start),
                            m_f->pending.end());
        m_f->start = m_f->pending.size();
        unit.reply = Echo(unit.command);
        unit.data = true;
        unit.trace = q7::HexOfBytes(unit.command);
        ApplyFaults(unit.reply, false);
        out.push_back(std::move(unit));
        return true;
    }
    if (m_f->writing)
        return ReceiveWriteData(out);
    if (m_f->reading)
        return ReceiveReadAck(out);
    return false;
}

ByteString ModuleModel::BlockAck(WriteTransfer& w, bool& abandon) {
    ++w.blockAcks;
    const CardFaults& f = m_faults.card;
    if (f.blockAck != w.blockAcks || !f.blockAckReply.active)
        return {kAck};
    // A lost or refused acknowledgement ends the transfer on the module's side too;
    // anything else is taken as an acknowledgement by the PC, so the file goes on.
    abandon = f.blockAckReply.Silent() || f.blockAckReply.Refusal();
    return f.blockAckReply.bytes;
}

// The byte after a file's last block (or instead of its first one when it is empty),
// with the faults' extra bytes; refused when that byte is not 0x06.
ByteString ModuleModel::FinalByte(bool& refused) const {
    const CardFaults& f = m_faults.card;
    ByteString reply = f.final.active ? f.final.bytes : ByteString{kAck};
    refused = f.final.Refusal();
    reply.insert(reply.end(), f.extra, kAck);
    return reply;
}

ByteString ModuleModel::FinishWrite(WriteTransfer& w) {
    bool refused = false;
    ByteString reply = FinalByte(refused);
    if (refused)
        return reply; // the module gives up on the file
    if (const auto at = m_faults.card.corruptAt; at && *at < w.data.size())
        w.data[*at] = static_cast<Byte>(~w.data[*at]);
    if (w.append) {
        if (auto old = m_store->ReadFile(w.name)) {
            old->insert(old->end(), w.data.begin(), w.data.end());
            w.data = std::move(*old);
        }
    }
    if (w.data.size() > kMaxFileBytes || !m_store->WriteFile(w.name, w.data))
        reply[0] = kNak; // the card cannot take it
    return reply;
}

bool ModuleModel::ReceiveWriteData(std::vector<Framed>& out) {
    WriteTransfer& w = *m_f->writing;
    const std::size_t available = m_f->pending.size() - m_f->start;
    const std::size_t remaining = w.size - w.data.size();
    const std::size_t blockLeft = w.blockSize == 0 ? remaining : w.blockSize - w.inBlock;
    const std::size_t take = std::min({available, remaining, blockLeft});
    const auto from = m_f->pending.begin() + static_cast<long>(m_f->start);
    w.data.insert(w.data.end(), from, from + static_cast<long>(take));
    m_f->start += take;
    w.inBlock += take;
    const bool done = w.data.size() == w.size;
    if (!done && w.inBlock < (w.blockSize == 0 ? w.size : w.blockSize))
        return true; // the block goes on in the next bytes
    // One byte after every block but the last, and one final byte after the last. One
    // ahead of the PC (double acknowledgement), the byte after the last block but one is
    // left out: the PC was given leave for the last block at the start.
    Framed unit;
    unit.command.assign(w.data.end() - static_cast<long>(w.inBlock), w.data.end());
    unit.trace = q7::HexOfBytes(unit.command);
    unit.data = true;
    unit.delayMs = m_faults.card.blockDelayMs;
    w.inBlock = 0;
    if (done) {
        unit.reply = FinishWrite(w);
        m_f->writing.reset();
    } else if (!w.doubleAck || w.size - w.data.size() > w.blockSize) {
        bool abandon = false;
        unit.reply = BlockAck(w, abandon);
        if (abandon) {
            // One ahead, the PC still sends the block it was given leave for.
            m_f->swallow = w.doubleAck ? std::min(w.blockSize, w.size - w.data.size()) : 0;
            m_f->writing.reset();
        }
    }
    ApplyFaults(unit.reply, false);
    out.push_back(std::move(unit));
    return true;
}

bool ModuleModel::ReceiveReadAck(std::vector<Framed>& out) {
    if (m_f->pending[m_f->start] != kAck) {
        m_f->reading.reset(); // the PC gave up; this byte starts a command
        return false;
    }
    ++m_f->start;
    ReadTransfer& r = *m_f->reading;
    Framed unit;
    unit.command = {kAck};
    unit.trace = "06";
    unit.data = true;
    if (r.missing) {
        unit.reply = {kNak};
        m_f->reading.reset();
    } else if (!r.stalled) {
        // Each acknowledgement grants one block; the last one is followed by the final byte.
        const CardFaults& f = m_faults.card;
        const std::size_t left = r.data.size() - r.sent;
        std::size_t block = r.blockSize == 0 ? left : std::min(left, r.blockSize);
        if (f.stallAfter && r.sent + block >= *f.stallAfter) {
            block = *f.stallAfter > r.sent ? *f.stallAfter - r.sent : 0;
            r.stalled = true; // from here on the module sends nothing
        }
        const auto from = r.data.begin() + static_cast<long>(r.sent);
        unit.reply.assign(from, from + static_cast<long>(block));
        if (f.corruptAt && *f.corruptAt >= r.sent && *f.corruptAt < r.sent + block)
            unit.reply[*f.corruptAt - r.sent] ^= 0xFF;
        r.sent += block;
        unit.delayMs = f.blockDelayMs;
        if (!r.stalled && r.sent == r.data.size()) {
            bool refused = false;
            const ByteString final = FinalByte(refused);
            unit.reply.insert(unit.reply.end(), final.begin(), final.end());
            m_f->reading.reset();
        }
    }
    ApplyFaults(unit.reply, false);
    out.push_back(std::move(unit));
    return true;
}

std::map<std::string, ByteString> ModuleModel::Files() const {
    std::map<std::string, ByteString> files;
    for (const std::string& name : m_store->FileNames())
        if (auto data = m_store->ReadFile(name))
            files.emplace(name, std::move(*data));
    return files;
}

void ModuleModel::PutFile(const std::string& name, const ByteString& data) {
    m_store->WriteFile(name, data);
}

namespace {

std::uint32_t Size32(std::span<const Byte, 4> at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

ByteString Be32(std::uint32_t n) {
    return {static_cast<Byte>(n >> 24), static_cast<Byte>(n >> 16), static_cast<Byte>(n >> 8),
            static_cast<Byte>(n)};
}

} // namespace

// "@t", handshake byte, name, 0x00, four size bytes; the data follows in blocks.
ByteString ModuleModel::StartWrite(std::span<const Byte> command) {
    const auto nameEnd = std::find(command.begin() + 3, command.end(), Byte{0x00});
    WriteTransfer w;
    w.name.assign(command.begin() + 3, nameEnd);
    w.size = Size32(std::span<const Byte, 4>(nameEnd + 1, 4));
    w.blockSize = command[2] & 0x3F;
    w.append = (command[2] & 0x80) != 0;
    // Bit 6 clear: the PC may send its second block before the first is acknowledged.
    w.doubleAck = (command[2] & 0x40) == 0 && w.blockSize > 1 && w.blockSize < w.size;
    if (!IsAcceptableFileName(w.name) || m_store->Refuses(w.name) || m_cardState.writeProtected ||
        w.size > kMaxFileBytes)
        return {kNak};
    const CardFaults& f = m_faults.card;
    if (f.start.active)
        return f.start.bytes; // the module does not take the file
    if (w.size == 0) {
        // Nothing to send: the start and the final acknowledgement at once.
        bool refused = false;
        ByteString reply = FinalByte(refused);
        if (!refused && !(w.append && m_store->ReadFile(w.name)) && !m_store->WriteFile(w.name, {}))
            reply[0] = kNak;
        reply.insert(reply.begin(), kAck);
        return reply;
    }
    ByteString reply = {kAck};
    if (w.doubleAck) {
        bool abandon = false;
        const ByteString second = BlockAck(w, abandon);
        reply.insert(reply.end(), second.begin(), second.end());
        if (abandon) {
            m_f->swallow = std::min(w.blockSize, w.size); // the first block is on its way
            return reply;
        }
    }
    m_f->writing = std::move(w);
    return reply;
}

// "@a", block size, name, 0x00: the size now, the data as the PC acknowledges.
ByteString ModuleModel::StartRead(std::span<const Byte> command) {
    const std::string name(command.begin() + 3, command.end() - 1);
    if (!IsAcceptableFileName(name) || m_store->Refuses(name))
        return {kNak};
    ReadTransfer r;
    r.blockSize = command[2];
    if (auto data = m_store->ReadFile(name))
        r.data = std::move(*data);
    else
        r.missing = true; // size 0, then a refusal for the acknowledgement
    const CardFaults& f = m_faults.card;
    ByteString reply = Be32(f.reportedSize.value_or(static_cast<std::uint32_t>(r.data.size())));
    if (f.sizeBytes < 4) {
        reply.resize(static_cast<std::size_t>(std::max(f.sizeBytes, 0)));
        return reply; // the PC gives up before it acknowledges anything
    }
    // An empty file is answered with the final 0x06 at the first acknowledgement.
    m_f->reading = std::move(r);
    return reply;
}

namespace {

bool SameChar(char p, char c) {
    return p == '?' || std::tolower(static_cast<unsigned char>(p)) ==
                           std::tolower(static_cast<unsigned char>(c));
}

// "*" any run, "?" any one character, others without regard to case. Without recursion:
// on a mismatch only the last "*" takes one more character, so the work is at most the
// pattern's length times the name's (at most 255 characters), whatever the stars.
bool Matches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos; // the pattern after the last "*" seen
    std::size_t starName = 0;                  // where that "*"'s run ends in the name
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            star = p;
            starName = n;
        } else if (p < pattern.size() && SameChar(pattern[p], name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

// "@d", pattern, 0x00: one line per matching name, each ended by a line feed, then 0x06.
ByteString ModuleModel::Directory(std::span<const Byte> command, Framed& unit) const {
    std::string pattern(command.begin() + 2, command.end() - 1);
    if (pattern.empty())
        pattern = "*";
    ByteString listing;
    const int pauseMs = m_faults.card.listingLineDelayMs;
    for (const std::string& name : m_store->FileNames()) {
        if (!Matches(pattern, name))
            continue;
        if (pauseMs > 0)
            unit.pauses.push_back(listing.size());
        listing.insert(listing.end(), name.begin(), name.end());
        listing.push_back('\n');
    }
    if (pauseMs > 0)
        unit.pauses.push_back(listing.size());
    unit.pauseMs = pauseMs;
    listing.push_back(kAck);
    return listing;
}

// The refusal of a sector read, in the form the module is set to.
ByteString ModuleModel::AnswerSectorRead(std::uint32_t sector) const {
    const auto data = CardRead(sector);
    if (!data) {
        if (!m_cardState.longSectorRefusal)
            return {kNak};
        return {kNak, static_cast<Byte>(sector >> 16), static_cast<Byte>(sector >> 8),
                static_cast<Byte>(sector)};
    }
    ByteString reply(data->begin(), data->end());
    if (const auto bad = m_faults.card.corruptSector.find(sector);
        bad != m_faults.card.corruptSector.end() && bad->second < reply.size())
        reply[bad->second] = static_cast<Byte>(~reply[bad->second]);
    if (const auto cut = m_faults.card.shortSector.find(sector);
        cut != m_faults.card.shortSector.end())
        reply.resize(std::min(cut->second, reply.size()));
    return reply;
}

ByteString ModuleModel::AnswerCard(std::span<const Byte> command, Framed& unit) {
    // Without a card only its initialisation is answered (and fails quietly: the status
    // byte shows the empty slot).
    if (!m_cardState.present)
        return command[1] == 'i' ? ByteString{kAck} : ByteString{kNak};
    const bool fat = (m_status & 0x40) != 0;
    const bool writable = !m_cardState.writeProtected;
    const auto fileName = [&] { return std::string(command.begin() + 2, command.end() - 1); };
    switch (command[1]) {
    case 't':
        return fat ? StartWrite(command) : ByteString{kNak};
    case 'a':
        return fat ? StartRead(command) : ByteString{kNak};
    case 'd':
        return fat ? Directory(command, unit) : ByteString{kNak};
    case 'e': {
        const std::string name = fileName();
        if (!fat || !writable || !IsAcceptableFileName(name) || !m_store->EraseFile(name))
            return {kNak};
        return {kAck};
    }
    case 'c': {
        // "@c", x, y, w, h, name, 0x00: nothing is stored, but the name is checked.
        const auto nameStart = command.begin() + 2 +
                               2 * (q7::CoordinateBytes(q7::Axis::X, DeviceClass()) +
                                    q7::CoordinateBytes(q7::Axis::Y, DeviceClass()));
        const bool named = nameStart < command.end() &&
                           IsAcceptableFileName(std::string(nameStart, command.end() - 1));
        return fat && writable && named ? ByteString{kAck} : ByteString{kNak};
    }
    case 'p': {
        const bool named = IsAcceptableFileName(fileName());
        return fat && named ? ByteString{kAck} : ByteString{kNak};
    }
    case 'l':
    case 'm':
        return fat ? ByteString{kAck} : ByteString{kNak};
    default:
        break;
    }
    switch (command[1]) {
    case 'R':
        return AnswerSectorRead(Sector24(command.subspan(2)));
    case 'W': {
        Sector data{};
        std::copy_n(command.begin() + 5, data.size(), data.begin());
        return CardWrite(Sector24(command.subspan(2)), data) ? ByteString{kAck} : ByteString{kNak};
    }
    case 'D':
        if (m_registers.csd.empty())
            return {kNak};
        return m_registers.csd;
    case 'A':
        m_byteAddress = std::uint32_t{command[2]} << 24 | std::uint32_t{command[3]} << 16 |
                        std::uint32_t{command[4]} << 8 | command[5];
        return {kAck};
    case 'r': {
        const auto sector = CardRead(m_byteAddress / q7::kSectorBytes);
        if (!sector)
            return {kNak};
        Byte b = (*sector)[m_byteAddress % q7::kSectorBytes];
        if (const auto bad = m_faults.card.corruptSector.find(m_byteAddress / q7::kSectorBytes);
            bad != m_faults.card.corruptSector.end() &&
            bad->second == m_byteAddress % q7::kSectorBytes)
            b = static_cast<Byte>(~b);
        return {b};
    }
    case 'w': {
        auto sector = CardRead(m_byteAddress / q7::kSectorBytes);
        if (!sector)
            return {kNak};
        (*sector)[m_byteAddress % q7::kSectorBytes] = command[2];
        return CardWrite(m_byteAddress / q7::kSectorBytes, *sector) ? ByteString{kAck}
                                                                    : ByteString{kNak};
    }
    case 'C':
        if (!writable || m_faults.card.refuseScreenCopy)
            return {kNak};
        return {kAck}; // the screen checks the block against the panel and the card
    default:
        return {kAck};
    }
}

ModuleModel::Sector ModuleModel::ReadSector(std::uint32_t sector) const {
    return m_store->ReadSector(sector).value_or(Sector{});
}

void ModuleModel::WriteSector(std::uint32_t sector, std::span<const Byte> data) {
    Sector stored = ReadSector(sector);
    std::copy_n(data.begin(), std::min(data.size(), stored.size()), stored.begin());
    m_store->WriteSector(sector, stored);
}

std::optional<ModuleModel::Sector> ModuleModel::CardRead(std::uint32_t sector) const {
    if (!SectorOnCard(sector) || m_faults.card.refuseSector.contains(sector))
        return std::nullopt;
    return m_store->ReadSector(sector);
}

bool ModuleModel::CardWrite(std::uint32_t sector, const Sector& data) {
    if (!SectorOnCard(sector) || m_cardState.writeProtected ||
        m_faults.card.refuseSector.contains(sector))
        return false;
    return m_store->WriteSector(sector, data);
}

} // namespace q7emu
