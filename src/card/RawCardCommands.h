#pragma once
// The command builders of the "Raw SD" tab: the raw sector and byte commands, the stored
// script and display object, and the copies between the screen and card sectors. Fields
// that do not fit the device class refuse the whole command: a cut header would leave
// the module reading pixels as commands.

#include "commands/BuiltCommand.h"
#include "link/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace q7 {

inline constexpr std::string_view kSectorFileTooLong =
    "File must be less than or equal to a sector";
inline constexpr std::string_view kReadSectorNak = "<Nak> returned from read Sector";
inline constexpr std::string_view kWriteByteEmpty =
    "\"Write Byte\" needs one character: without it the module would take the next "
    "command's first byte as the one to write; nothing was sent";

// "@A", word Add H, word Add L: the byte address of "@r" and "@w".
CommandBytes BuildSetAddress(long addH, long addL);
// "@W", byte Add H, word Add L and the file's bytes padded with 0xFF to one sector;
// refused (no bytes, kSectorFileTooLong) for more than 512 bytes.
BuiltCommand BuildWriteSector(long addH, long addL, std::span<const Byte> data);
CommandBytes BuildReadByte();
// "@w" and the one character; refused when the field is empty.
BuiltCommand BuildWriteByte(std::string_view text);
// "@P" and "@O": word Add H, word Add L (one 32-bit number on the module).
CommandBytes BuildExecuteProgram(long addH, long addL);
CommandBytes BuildDisplayObject(long addH, long addL);

// The sector number of a three-byte address.
constexpr std::uint32_t SectorOf(long addH, long addL) {
    return (static_cast<std::uint32_t>(addH) & 0xFF) << 16 |
           (static_cast<std::uint32_t>(addL) & 0xFFFF);
}

// "@C Copy screen to Memory card".
struct CopyScreenToCardPanel {
    long x = 0, y = 0, w = 50, h = 20;
    long adH = 0, adL = 0;
};
std::optional<std::string> CheckFields(const CopyScreenToCardPanel& p, int deviceClass);
CommandBytes BuildCopyScreenToCard(const CopyScreenToCardPanel& p, int deviceClass);

// "@I Copy Memory card to Screen"; the size only in the long layout ("V2 Images" off).
struct CopyCardToScreenPanel {
    long x = 0, y = 40, w = 50, h = 20;
    long adH = 0, adL = 0;
    bool v2Images = false;
};
std::optional<std::string> CheckFields(const CopyCardToScreenPanel& p, int deviceClass);
CommandBytes BuildCopyCardToScreen(const CopyCardToScreenPanel& p, int deviceClass);

// "@V - Play Video " ("Play Video", and "DMA" with "@M" and always the long layout).
struct PlayVideoPanel {
    long x = 0, y = 0, w = 70, h = 50;
    long delay = 10;
    long frames = 607;
    long addH = 0, addL = 4096;
    bool v2Images = false;
    bool dma = false;
};
std::optional<std::string> CheckFields(const PlayVideoPanel& p, int deviceClass);
CommandBytes BuildPlayVideo(const PlayVideoPanel& p, int deviceClass);

// The line "Read Byte" logs: the character (or "?" below 0x20), its hex digits and
// "hex)"; "<No response>" when nothing came.
std::string ReadByteLine(const ByteString& reply);

} // namespace q7
