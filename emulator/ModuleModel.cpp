#include "ModuleModel.h"

#include "ModuleFraming.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace q7emu {
namespace {

using Kind = q7::CommandLengthResult::Kind;

std::uint32_t Sector24(std::span<const Byte> at) {
    return std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
}

// A plausible version-2 CSD of a 1 GiB card (C_SIZE 2047: (2047 + 1) × 512 KiB),
// ending in its CRC7 and the stop bit.
constexpr std::array<Byte, 16> kCsd = {0x40, 0x0E, 0x00, 0x32, 0x5B, 0x59, 0x00, 0x00,
                                       0x07, 0xFF, 0x7F, 0x80, 0x0A, 0x40, 0x00, 0xB5};

} // namespace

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
    : m_profile(profile), m_faults(faults), m_modes(modes), m_status(profile.status) {}

std::vector<Framed> ModuleModel::Receive(std::span<const Byte> bytes) {
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    std::vector<Framed> out;
    while (m_start < m_pending.size()) {
        if (ReceiveFileData(out))
            continue;
        const std::span<const Byte> rest(m_pending.data() + m_start, m_pending.size() - m_start);
        // Framed by the layouts the tool writes for this class, as the module reads them.
        const auto measured = ModuleCommandLength(rest, DeviceClass(), (m_status & 0x08) == 0);
        if (measured.kind == Kind::Unhandled) {
            // Resync on the next byte; an unknown sub-opcode goes with its "@".
            out.push_back(Drop(rest[0] == '@' ? 2 : 1));
            continue;
        }
        if (measured.kind == Kind::NeedMore) {
            if (measured.length > kMaxCommandBytes)
                out.push_back(Drop(1));
            else
                break;
            continue;
        }
        Framed unit;
        unit.command.assign(rest.begin(), rest.begin() + static_cast<long>(measured.length));
        m_start += measured.length;
        unit.trace = q7::HexOfBytes(unit.command);
        unit.reply = Answer(unit.command, unit.newBaud);
        if (m_hook)
            m_hook(unit.command, unit.reply);
        ApplyFaults(unit.reply);
        if (unit.reply != ByteString{kAck})
            unit.newBaud.reset(); // only an acknowledged change switches the speed
        out.push_back(std::move(unit));
    }
    // Keep the buffer from growing with everything ever received.
    if (m_start == m_pending.size()) {
        m_pending.clear();
        m_start = 0;
    } else if (m_start > 4096 && m_start * 2 > m_pending.size()) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(m_start));
        m_start = 0;
    }
    return out;
}

Framed ModuleModel::Drop(std::size_t count) {
    count = std::min(count, m_pending.size() - m_start);
    Framed unit;
    unit.unknown = true;
    unit.command.assign(m_pending.begin() + static_cast<long>(m_start),
                        m_pending.begin() + static_cast<long>(m_start + count));
    m_start += count;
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

ByteString ModuleModel::Answer(std::span<const Byte> command, std::optional<unsigned>& newBaud) {
    switch (command[0]) {
    case 'U':
        return {kAck};
    case 'V':
        return {m_profile.version.begin(), m_profile.version.end()};
    case 'z':
        return {m_status};
    case 'R':
        return {0x00, 0x00}; // black until a panel is drawn on
    case 'o':
        return ByteString(4, 0x00); // no touch
    case 'X':
        if (command[1] == 0x00)
            return ByteString(512, 0xFF); // an erased flash page
        return {kAck};
    case 'Y':
        return AnswerControl(command[1], command[2]);
    case 'Q':
        newBaud = BaudOfSpeedIndex(command[1]);
        if (!newBaud)
            return {kNak};
        return {kAck};
    case '$':
        if (command.size() > 1 && command[1] == 'C')
            return ByteString(3, 0x00); // the floating pointer's coordinates
        return {kAck};
    case '@':
        return AnswerCard(command);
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
        return ByteString(4, 0x00);
    default:
        break;
    }
    return {kAck};
}

// File data in, or acknowledgements for file data out, or the echo test; false when the
// bytes are commands.
bool ModuleModel::ReceiveFileData(std::vector<Framed>& out) {
    if (m_echoing || (m_modes.echoOnZ && m_pending[m_start] == 'Z')) {
        Framed unit;
        if (!m_echoing) {
            unit.command = {'Z'}; // starts the test and is not answered itself
            ++m_start;
            m_echoing = true;
        } else {
            unit.command.assign(m_pending.begin() + static_cast<long>(m_start), m_pending.end());
            m_start = m_pending.size();
            unit.reply = unit.command;
        }
        unit.trace = q7::HexOfBytes(unit.command);
        ApplyFaults(unit.reply, false);
        out.push_back(std::move(unit));
        return true;
    }
    if (m_writing) {
        WriteTransfer& w = *m_writing;
        const std::size_t available = m_pending.size() - m_start;
        const std::size_t remaining = w.size - w.data.size();
        const std::size_t blockLeft = w.blockSize == 0 ? remaining : w.blockSize - w.inBlock;
        const std::size_t take = std::min({available, remaining, blockLeft});
        const auto from = m_pending.begin() + static_cast<long>(m_start);
        w.data.insert(w.data.end(), from, from + static_cast<long>(take));
        m_start += take;
        w.inBlock += take;
        const bool done = w.data.size() == w.size;
        if (!done && w.inBlock < (w.blockSize == 0 ? w.size : w.blockSize))
            return true; // the block goes on in the next bytes
        // One byte after every block but the last, and one final byte after the last.
        Framed unit;
        unit.command.assign(w.data.end() - static_cast<long>(w.inBlock), w.data.end());
        unit.trace = q7::HexOfBytes(unit.command);
        unit.reply = {kAck};
        w.inBlock = 0;
        if (done) {
            const auto old = FindFile(w.name);
            if (w.append && old != m_files.end())
                w.data.insert(w.data.begin(), old->second.begin(), old->second.end());
            PutFile(w.name, std::move(w.data));
            m_writing.reset();
        }
        ApplyFaults(unit.reply, false);
        out.push_back(std::move(unit));
        return true;
    }
    if (m_reading) {
        if (m_pending[m_start] != kAck) {
            m_reading.reset(); // the PC gave up; this byte starts a command
            return false;
        }
        ++m_start;
        ReadTransfer& r = *m_reading;
        Framed unit;
        unit.command = {kAck};
        unit.trace = "06";
        if (r.missing) {
            unit.reply = {kNak};
            m_reading.reset();
        } else {
            // Each acknowledgement grants one block; the last one is followed by the final byte.
            const std::size_t left = r.data.size() - r.sent;
            const std::size_t block = r.blockSize == 0 ? left : std::min(left, r.blockSize);
            const auto from = r.data.begin() + static_cast<long>(r.sent);
            unit.reply.assign(from, from + static_cast<long>(block));
            r.sent += block;
            if (r.sent == r.data.size()) {
                unit.reply.push_back(kAck);
                m_reading.reset();
            }
        }
        ApplyFaults(unit.reply, false);
        out.push_back(std::move(unit));
        return true;
    }
    return false;
}

std::map<std::string, ByteString>::iterator ModuleModel::FindFile(const std::string& name) {
    return std::find_if(m_files.begin(), m_files.end(), [&](const auto& entry) {
        return std::ranges::equal(entry.first, name, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    });
}

void ModuleModel::PutFile(const std::string& name, ByteString data) {
    const auto found = FindFile(name);
    if (found != m_files.end())
        m_files.erase(found);
    m_files.emplace(name, std::move(data));
}

// "@t", handshake byte, name, 0x00, four size bytes; the data follows in blocks.
ByteString ModuleModel::StartWrite(std::span<const Byte> command) {
    const auto nameEnd = std::find(command.begin() + 3, command.end(), Byte{0x00});
    WriteTransfer w;
    w.name.assign(command.begin() + 3, nameEnd);
    const auto size = nameEnd + 1;
    w.size = std::size_t{size[0]} << 24 | std::size_t{size[1]} << 16 | std::size_t{size[2]} << 8 |
             size[3];
    w.blockSize = command[2] & 0x3F;
    w.append = (command[2] & 0x80) != 0;
    if (w.size > kMaxCommandBytes)
        return {kNak}; // more than the emulator keeps in memory
    if (w.size == 0) {
        // Nothing to send: the start and the final acknowledgement at once.
        if (!w.append || FindFile(w.name) == m_files.end())
            PutFile(w.name, {});
        return {kAck, kAck};
    }
    m_writing = std::move(w);
    return {kAck};
}

// "@a", block size, name, 0x00: the size now, the data as the PC acknowledges.
ByteString ModuleModel::StartRead(std::span<const Byte> command) {
    ReadTransfer r;
    r.blockSize = command[2];
    const auto nameEnd = std::find(command.begin() + 3, command.end(), Byte{0x00});
    const auto found = FindFile(std::string(command.begin() + 3, nameEnd));
    if (found == m_files.end())
        r.missing = true; // size 0, then a refusal for the acknowledgement
    else
        r.data = found->second;
    const auto size = static_cast<std::uint32_t>(r.data.size());
    ByteString reply = {static_cast<Byte>(size >> 24), static_cast<Byte>(size >> 16),
                        static_cast<Byte>(size >> 8), static_cast<Byte>(size)};
    // An empty file is answered with the final 0x06 at the first acknowledgement.
    m_reading = std::move(r);
    return reply;
}

namespace {

// "*" any run, "?" any one character, others without regard to case.
bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty())
        return name.empty();
    if (pattern[0] == '*')
        return Matches(pattern.substr(1), name) ||
               (!name.empty() && Matches(pattern, name.substr(1)));
    if (name.empty())
        return false;
    const bool same = pattern[0] == '?' || std::tolower(static_cast<unsigned char>(pattern[0])) ==
                                               std::tolower(static_cast<unsigned char>(name[0]));
    return same && Matches(pattern.substr(1), name.substr(1));
}

} // namespace

// "@d", pattern, 0x00: one line per matching name, each ended by a line feed, then 0x06.
ByteString ModuleModel::Directory(std::span<const Byte> command) const {
    const std::string pattern(command.begin() + 2, command.end() - 1);
    ByteString listing;
    for (const auto& [name, data] : m_files) {
        if (!Matches(pattern.empty() ? "*" : pattern, name))
            continue;
        listing.insert(listing.end(), name.begin(), name.end());
        listing.push_back('\n');
    }
    listing.push_back(kAck);
    return listing;
}

ByteString ModuleModel::AnswerCard(std::span<const Byte> command) {
    const bool fat = (m_status & 0x40) != 0;
    switch (command[1]) {
    case 't':
        return fat ? StartWrite(command) : ByteString{kNak};
    case 'a':
        return fat ? StartRead(command) : ByteString{kNak};
    case 'd':
        return fat ? Directory(command) : ByteString{kNak};
    case 'e': {
        if (!fat)
            return {kNak};
        const auto found = FindFile(std::string(command.begin() + 2, command.end() - 1));
        if (found == m_files.end())
            return {kNak};
        m_files.erase(found);
        return {kAck};
    }
    case 'c':
    case 'l':
    case 'm':
    case 'p':
        return fat ? ByteString{kAck} : ByteString{kNak};
    default:
        break;
    }
    switch (command[1]) {
    case 'R': {
        const Sector sector = ReadSector(Sector24(command.subspan(2)));
        return {sector.begin(), sector.end()};
    }
    case 'W':
        WriteSector(Sector24(command.subspan(2)), command.subspan(5, 512));
        return {kAck};
    case 'D':
        return {kCsd.begin(), kCsd.end()};
    case 'A':
        m_byteAddress = std::uint32_t{command[2]} << 24 | std::uint32_t{command[3]} << 16 |
                        std::uint32_t{command[4]} << 8 | command[5];
        return {kAck};
    case 'r':
        return {ReadSector(m_byteAddress / 512)[m_byteAddress % 512]};
    case 'w': {
        Sector sector = ReadSector(m_byteAddress / 512);
        sector[m_byteAddress % 512] = command[2];
        WriteSector(m_byteAddress / 512, sector);
        return {kAck};
    }
    default:
        return {kAck};
    }
}

ModuleModel::Sector ModuleModel::ReadSector(std::uint32_t sector) const {
    const auto found = m_card.find(sector);
    if (found == m_card.end())
        return Sector{};
    return found->second;
}

void ModuleModel::WriteSector(std::uint32_t sector, std::span<const Byte> data) {
    Sector& stored = m_card[sector];
    std::copy_n(data.begin(), std::min(data.size(), stored.size()), stored.begin());
}

} // namespace q7emu
