#pragma once
// The module side of the link, without any I/O: bytes from the PC go in, framed
// commands with their replies come out. The executable wraps it in a pseudo-terminal.

#include "ModuleProfile.h"
#include "link/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace q7emu {

using q7::ByteString;

struct Faults {
    bool silent = false;  // answer nothing
    bool nak = false;     // answer every command with 0x15
    bool garbage = false; // answer with bytes that are neither 0x06 nor 0x15
    long dropAfter = -1;  // stop answering after this many commands; -1 never
};

// Behaviour that is not a fault but cannot be told apart on the line.
struct Modes {
    // A "Z" starts the packet echo test (every later byte is sent back) instead of being
    // the 3-byte sleep command.
    bool echoOnZ = false;
};

// One unit cut from the byte stream: a whole command, or the bytes dropped because
// they start no known command.
struct Framed {
    ByteString command;
    ByteString reply;                // what goes back, after the fault options
    bool unknown = false;            // dropped, answered 0x15
    std::optional<unsigned> newBaud; // "Q": switch to this rate once the reply is out
    std::string trace;               // the command in hex, one trace line
};

inline constexpr Byte kAck = 0x06;
inline constexpr Byte kNak = 0x15;

// The PC rate of a "Q" speed index (the rate the tool opens its port at), or none for
// an index no speed entry sends.
std::optional<unsigned> BaudOfSpeedIndex(Byte index);

class ModuleModel {
  public:
    // Sees every whole command before faults apply and may replace the reply (drawing,
    // reading a pixel). Not called for dropped bytes.
    using CommandHook = std::function<void(std::span<const Byte> command, ByteString& reply)>;

    // A command that declares more bytes than this (an image of 65535 × 65535 pixels)
    // is refused instead of buffered.
    static constexpr std::size_t kMaxCommandBytes = 16u << 20;

    explicit ModuleModel(const ModuleProfile& profile, Faults faults = {}, Modes modes = {});

    void SetStatus(Byte status) { m_status = status; }
    void SetCommandHook(CommandHook hook) { m_hook = std::move(hook); }

    // Appends received bytes and returns every unit they complete, in order.
    std::vector<Framed> Receive(std::span<const Byte> bytes);

    int DeviceClass() const { return m_profile.deviceClass; }
    std::size_t Pending() const { return m_pending.size() - m_start; }

    // The virtual card: 512-byte sectors, all zero until written.
    using Sector = std::array<Byte, 512>;
    Sector ReadSector(std::uint32_t sector) const;
    void WriteSector(std::uint32_t sector, std::span<const Byte> data);

    // The card's FAT files, by name as sent (compared without regard to case). They are
    // kept apart from the raw sectors: the emulator has no file system on them.
    const std::map<std::string, ByteString>& Files() const { return m_files; }
    void PutFile(const std::string& name, ByteString data);

  private:
    // While a file goes to or comes from the card, the bytes on the line are not commands.
    struct WriteTransfer {
        std::string name;
        ByteString data;
        std::size_t size = 0;
        std::size_t blockSize = 0; // 0: the whole file in one block
        std::size_t inBlock = 0;
        bool append = false;
    };
    struct ReadTransfer {
        ByteString data;
        std::size_t sent = 0;
        std::size_t blockSize = 0;
        bool missing = false;
    };

    bool ReceiveFileData(std::vector<Framed>& out);
    ByteString StartWrite(std::span<const Byte> command);
    ByteString StartRead(std::span<const Byte> command);
    ByteString Directory(std::span<const Byte> command) const;
    std::map<std::string, ByteString>::iterator FindFile(const std::string& name);
    ByteString Answer(std::span<const Byte> command, std::optional<unsigned>& newBaud);
    ByteString AnswerCard(std::span<const Byte> command);
    ByteString AnswerControl(Byte sub, Byte value);
    // countsAsCommand: file data and acknowledgements do not count for dropAfter.
    void ApplyFaults(ByteString& reply, bool countsAsCommand = true);
    Framed Drop(std::size_t count);

    ModuleProfile m_profile;
    Faults m_faults;
    Modes m_modes;
    bool m_echoing = false;
    Byte m_status;
    CommandHook m_hook;
    ByteString m_pending;
    std::size_t m_start = 0; // first byte of m_pending not yet framed
    long m_commands = 0;
    std::uint32_t m_garbageSeed = 0x2545F491;
    std::uint32_t m_byteAddress = 0;
    std::map<std::uint32_t, Sector> m_card;
    std::map<std::string, ByteString> m_files;
    std::optional<WriteTransfer> m_writing;
    std::optional<ReadTransfer> m_reading;
};

} // namespace q7emu
