#pragma once
// The FAT commands of the "Fat" tab: "@m" display an image file, "@d" list, "@e" erase,
// "@p" run a program file, "@c" save a screen block to a file; the command heads of the
// block transfers "@t" and "@a"; and the reading of a "@d" listing. File names and
// patterns go out as typed, followed by 0x00.

#include "commands/BuiltCommand.h"
#include "link/Bytes.h"
#include "link/Engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace q7 {

struct DisplayImageFatPanel {
    std::string fileName = "Fn";
    int x = 0;      // "to Pos x:" 0 to 500
    int y = 0;      // "Pos y:" 0 to 500
    int indexH = 0; // 0 to 65536, sent as a word
    int indexL = 0;
};
// "@m", name, 0x00, x, y, word Index H, word Index L.
CommandBytes BuildDisplayImageFat(const DisplayImageFatPanel& p, int deviceClass);
std::optional<std::string> CheckFields(const DisplayImageFatPanel& p, int deviceClass);

inline constexpr const char* kDirPatternDefault = "*";
inline constexpr const char* kEraseNameDefault = "abcd";
inline constexpr const char* kProgramNameDefault = "Try1";
CommandBytes BuildDirFat(const std::string& pattern);     // "@d", pattern, 0x00
CommandBytes BuildEraseFat(const std::string& name);      // "@e", name, 0x00
CommandBytes BuildRunProgramFat(const std::string& name); // "@p", name, 0x00

struct CopyScreenFatPanel {
    int x = 0;      // "Pos x:" 0 to 500
    int y = 0;      // "Pos y:" 0 to 500
    int width = 50; // "Width:" 1 to 500, sent as an x
    int height = 1; // "Height:" 1 to 500, sent as a y
    std::string fileName = "scrsave";
};
// "@c", x, y, x-coded width, y-coded height, name, 0x00.
CommandBytes BuildCopyScreenFat(const CopyScreenFatPanel& p, int deviceClass);
// A header that does not fit would be cut while the module still sends every pixel.
std::optional<std::string> CheckFields(const CopyScreenFatPanel& p, int deviceClass);

// The file transfers' panel values.
inline constexpr int kFatBlockMin = 0;
inline constexpr int kFatBlockMax = 50;
inline constexpr int kFatBlockDefault = 10;
inline constexpr const char* kWriteCardNameDefault = "Fnt1";
inline constexpr const char* kReadCardNameDefault = "Object.obj";

// The "@t" handshake byte: bits 0 to 5 the block size (0: the whole file as one block),
// bit 6 set when "Double Ack to begin Xmit" is off, bit 7 set for "Append to file".
Byte BuildWriteHandshake(int blockSize, bool append, bool doubleAck);
// "@t", handshake byte, name, 0x00, the file size as four bytes, high byte first.
CommandBytes BuildWriteFatCommand(Byte handshake, const std::string& cardName, std::uint32_t size);
// "@a", block size byte, name, 0x00.
CommandBytes BuildReadFatCommand(Byte blockSize, const std::string& cardName);

// The log lines of a "@d" reply: every line ended by a line feed (possibly empty), then
// the status part after the last line feed: "<No response>", "<Ack>", "<Nack>", "<?n>"
// for one other byte, or "<" and the hex of the whole reply for two or more bytes.
std::vector<std::string> DirListingLines(const ByteString& reply);

// After "@d"'s 500 ms window a long listing is still arriving: reads on while bytes
// come, so its tail neither goes missing nor turns into the next command's reply. Until
// the status byte after the last line feed has come, a pause of up to
// kDirListingGapMs is the module reading its card; after it, a quiet of three byte
// times ends the listing. Events are served while it reads, so the window stays live
// and Stop ends it. Stops on a lost device; never takes more than kDirListingMaxBytes,
// kDirListingMaxLines lines or kDirListingMaxMs in all. Returns why the listing was
// cut short by those bounds, empty when it ended by itself (or was stopped or lost).
inline constexpr std::size_t kDirListingMaxBytes = std::size_t{16} << 20;
inline constexpr std::size_t kDirListingMaxLines = 100000;
inline constexpr std::uint32_t kDirListingMaxMs = 120000;
inline constexpr std::uint32_t kDirListingGapMs = 1000;
std::string ReadRestOfListing(Engine& engine, ByteString& reply);

} // namespace q7
