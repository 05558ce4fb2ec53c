/*
 * Turns addresses, panel fields and data bytes into the byte sequences of the module's "@"
 * commands; nothing is sent here. Sector commands end their address with AppendSector's three-byte
 * form, while the set-address, execute and display-object commands take two full words from
 * LongAddressCommand. The builders for screen areas do no range check of their own, so a caller
 * runs the matching CheckFields first and builds only when it returns no refusal. ReadByteLine
 * goes the other way and turns a reply into log text.
 */
#include "card/RawCardCommands.h"

#include "card/SectorReader.h"
#include "link/Coordinates.h"

#include <cstdio>

namespace q7 {

namespace {

// Sector 0x012345 is passed as addH 0x01 and addL 0x2345; the high part takes one byte here, not a
// word as in LongAddressCommand.
void AppendSector(ByteString& to, long addH, long addL) {
    Append(to, EncodeByte(addH));
    Append(to, EncodeWord(addL));
}

CommandBytes LongAddressCommand(Byte sub, long addH, long addL) {
    CommandBytes c{'@', sub};
    Append(c, EncodeWord(addH));
    Append(c, EncodeWord(addL));
    return c;
}

} // namespace

CommandBytes BuildSetAddress(long addH, long addL) {
    return LongAddressCommand('A', addH, addL);
}

// The size is tested before any byte is built, so a refusal leaves bytes empty and only a message
// behind.
BuiltCommand BuildWriteSector(long addH, long addL, std::span<const Byte> data) {
    BuiltCommand built;
    if (data.size() > kSectorBytes) {
        built.messages.emplace_back(kSectorFileTooLong);
        return built;
    }
    built.bytes = {'@', 'W'};
    AppendSector(built.bytes, addH, addL);
    built.bytes.insert(built.bytes.end(), data.begin(), data.end());
    // The header is 5 bytes ('@', 'W' and three of address), so the command is 517 bytes long
    // whatever the data: 100 data bytes are followed by 412 of 0xFF, and empty data gives a sector
    // of nothing but 0xFF.
    built.bytes.resize(5 + kSectorBytes, 0xFF);
    return built;
}

CommandBytes BuildReadByte() {
    return {'@', 'r'};
}

BuiltCommand BuildWriteByte(std::string_view text) {
    BuiltCommand built;
    if (text.empty()) {
        built.messages.emplace_back(kWriteByteEmpty);
        return built;
    }
    // Only the first byte of the text goes out; the rest is ignored.
    built.bytes = {'@', 'w', static_cast<Byte>(text[0])};
    return built;
}

CommandBytes BuildExecuteProgram(long addH, long addL) {
    return LongAddressCommand('P', addH, addL);
}

CommandBytes BuildDisplayObject(long addH, long addL) {
    return LongAddressCommand('O', addH, addL);
}

std::optional<std::string> CheckFields(const CopyScreenToCardPanel& p, int deviceClass) {
    return CoordinateRefusal({{"Pos x", p.x, Axis::X},
                              {"Pos y", p.y, Axis::Y},
                              {"Wid", p.w, Axis::X},
                              {"Hig", p.h, Axis::Y}},
                             deviceClass);
}

CommandBytes BuildCopyScreenToCard(const CopyScreenToCardPanel& p, int deviceClass) {
    CommandBytes c{'@', 'C'};
    Append(c, EncodeX(p.x, deviceClass));
    Append(c, EncodeY(p.y, deviceClass));
    Append(c, EncodeX(p.w, deviceClass));
    Append(c, EncodeY(p.h, deviceClass));
    AppendSector(c, p.adH, p.adL);
    return c;
}

// Must choose its fields by the same condition as BuildCopyCardToScreen: with v2Images the size is
// not sent, so a width or height that does not fit must not refuse the command.
std::optional<std::string> CheckFields(const CopyCardToScreenPanel& p, int deviceClass) {
    if (p.v2Images)
        return CoordinateRefusal({{"Pos x", p.x, Axis::X}, {"Pos y", p.y, Axis::Y}}, deviceClass);
    return CoordinateRefusal({{"Pos x", p.x, Axis::X},
                              {"Pos y", p.y, Axis::Y},
                              {"Wid", p.w, Axis::X},
                              {"Hig", p.h, Axis::Y}},
                             deviceClass);
}

CommandBytes BuildCopyCardToScreen(const CopyCardToScreenPanel& p, int deviceClass) {
    CommandBytes c{'@', 'I'};
    Append(c, EncodeX(p.x, deviceClass));
    Append(c, EncodeY(p.y, deviceClass));
    if (!p.v2Images) {
        Append(c, EncodeX(p.w, deviceClass));
        Append(c, EncodeY(p.h, deviceClass));
        c.push_back(0x10); // 16 bits a pixel
    }
    AppendSector(c, p.adH, p.adL);
    return c;
}

// The short layout applies only with v2Images on and dma off, the same test as in BuildPlayVideo;
// change both together or a field is sent unchecked.
std::optional<std::string> CheckFields(const PlayVideoPanel& p, int deviceClass) {
    if (p.v2Images && !p.dma)
        return CoordinateRefusal({{"Pos X", p.x, Axis::X}, {"Pos Y", p.y, Axis::Y}}, deviceClass);
    return CoordinateRefusal({{"Pos X", p.x, Axis::X},
                              {"Pos Y", p.y, Axis::Y},
                              {"Width", p.w, Axis::X},
                              {"Height", p.h, Axis::Y}},
                             deviceClass);
}

CommandBytes BuildPlayVideo(const PlayVideoPanel& p, int deviceClass) {
    CommandBytes c{'@', static_cast<Byte>(p.dma ? 'M' : 'V')};
    Append(c, EncodeX(p.x, deviceClass));
    Append(c, EncodeY(p.y, deviceClass));
    // The short layout sends just the delay, with no size, colour depth or frame count. In the
    // long one the delay comes after the depth byte and before the frames.
    if (p.v2Images && !p.dma) {
        Append(c, EncodeByte(p.delay));
    } else {
        Append(c, EncodeX(p.w, deviceClass));
        Append(c, EncodeY(p.h, deviceClass));
        c.push_back(0x10);
        Append(c, EncodeByte(p.delay));
        Append(c, EncodeWord(p.frames));
    }
    AppendSector(c, p.addH, p.addL);
    return c;
}

// Only the first byte of the reply counts. 0x41 gives "A(41hex)" and 0x0A gives "?(0Ahex)"; 0xE9
// becomes the two bytes 0xC3 0xA9 followed by "(E9hex)".
std::string ReadByteLine(const ByteString& reply) {
    if (reply.empty())
        return "<No response>";
    const Byte c = reply[0];
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(c));
    std::string line;
    if (c < 0x20) {
        line = "?";
    } else if (c < 0x80) {
        line = std::string(1, static_cast<char>(c));
    } else {
        // The character of the same code (Latin-1), as UTF-8 like every log line.
        line += static_cast<char>(0xC0 | (c >> 6));
        line += static_cast<char>(0x80 | (c & 0x3F));
    }
    line += '(';
    line += hex;
    line += "hex)";
    return line;
}

} // namespace q7
