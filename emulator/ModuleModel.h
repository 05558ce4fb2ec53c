#pragma once
// The module side of the link, without any I/O: bytes from the PC go in, framed
// commands with their replies come out. The executable wraps it in a pseudo-terminal.

#include "CardStore.h"
#include "ModuleProfile.h"
#include "PanelInput.h"
#include "link/Bytes.h"
#include "protocol/ModuleConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace q7emu {

using q7::ByteString;

// A reply put in place of the module's own: some bytes, or none at all.
struct Substitute {
    bool active = false;
    ByteString bytes{}; // empty: nothing is sent
    bool Silent() const { return active && bytes.empty(); }
    bool Refusal() const { return active && bytes == ByteString{0x15}; }
};

// Faults of the card transfers, one for every way the tool can see one fail.
struct CardFaults {
    Substitute start{};         // the reply to "@t"
    long blockAck = 0;          // the K-th block acknowledgement a write's PC waits for
    Substitute blockAckReply{}; // ... is this instead (silent or 0x15: the file is dropped)
    Substitute final{};         // the final byte of a write or a read
    int sizeBytes = 4;          // only this many of the four "@a" size bytes are sent
    std::optional<std::uint32_t> reportedSize{}; // "@a" claims this size; the data stays true
    std::optional<std::size_t> stallAfter{};     // a read sends this many data bytes, then nothing
    std::size_t extra = 0;                       // this many 0x06 more after a final byte
    std::optional<std::size_t> corruptAt{}; // this data byte of a file read or written inverted
    std::set<std::uint32_t> refuseSector{}; // "@R" and "@W" of these sectors refused
    std::map<std::uint32_t, std::size_t> shortSector{}; // "@R" of a sector sends only so many bytes
    bool refuseScreenCopy = false;                      // "@C" answered 0x15
    int listingLineDelayMs = 0;                         // "@d" sends each line this much later
    int blockDelayMs = 0; // every file block or its acknowledgement waits
    // "@R" of a sector, and "@r" of a byte in it, with this byte of it inverted.
    std::map<std::uint32_t, std::size_t> corruptSector{};
};

// Faults of the packet echo test, counted in bursts: the bytes that come in one read
// (the tool waits for each packet's echo before it sends the next, so a burst is a packet
// unless the line splits it).
struct EchoFaults {
    long corruptEvery = 0; // every K-th burst goes back with its first byte inverted
    long dropEvery = 0;    // every K-th burst goes back without its last byte
};

struct Faults {
    bool silent = false;  // answer nothing
    bool nak = false;     // answer every command with 0x15
    bool garbage = false; // answer with bytes that are neither 0x06 nor 0x15
    long dropAfter = -1;  // stop answering after this many commands; -1 never
    CardFaults card{};
    EchoFaults echo{};
};

// What the module's diagnostics read: its stack use ("h"), its extended result code
// ("x"), the card register ("@D"), the touch calibration ("Y" FF) and its flash pages
// ("X" 00 page; "X" 80 with the confirmation byte erases them).
struct ModuleRegisters {
    static constexpr std::size_t kFlashPages = 256;
    static constexpr std::size_t kFlashPageBytes = q7::kFlashPageBytes;
    Byte stackUse = 0x40;
    std::uint16_t extendedRc = 0;
    // The 16 bytes of a 1 GiB card; fewer bytes give a short reply, none a refusal.
    ByteString csd = DefaultCsd();
    std::uint16_t touchWidth = 0;
    std::uint16_t touchHeight = 0;
    ByteString flash = ByteString(kFlashPages * kFlashPageBytes, 0xFF); // erased
    Byte eraseConfirm;

    ModuleRegisters();
    static ByteString DefaultCsd();
};

// The card in the module's slot.
struct CardState {
    bool present = true;
    bool writeProtected = false;
    std::uint32_t sectors = kAddressableSectors; // capacity; higher sectors are refused
    // A refused sector read is 0x15 and three more bytes instead of the lone 0x15.
    bool longSectorRefusal = false;
};

// Behaviour that is not a fault but cannot be told apart on the line.
struct Modes {
    // A "Z" starts the packet echo test (every later byte is sent back) instead of being
    // the 3-byte sleep command.
    bool echoOnZ = false;
};

// Who sent the bytes: the terminal, or the host of --listen.
enum class Host { Terminal = 0, Tcp = 1 };

// One unit cut from the byte stream: a whole command, or the bytes dropped because
// they start no known command.
struct Framed {
    ByteString command;
    ByteString reply;     // what goes back, after the fault options
    bool unknown = false; // dropped, answered 0x15
    // File data, an acknowledgement of it or echoed bytes: no command of its own.
    bool data = false;
    std::optional<unsigned> newBaud; // "Q": switch to this rate once the reply is out
    std::string trace;               // the command in hex, one trace line
    int delayMs = 0;                 // the reply waits this long (a fault)
    // A reply that trickles: it pauses pauseMs before each of these offsets (a fault).
    std::vector<std::size_t> pauses;
    int pauseMs = 0;
    // A touch or joystick command that waits for the panel's input: no reply yet, it
    // comes from HeldReply (after holdMs at most; -1: no limit).
    bool held = false;
    int holdMs = -1;
};

inline constexpr Byte kAck = 0x06;
inline constexpr Byte kNak = 0x15;

// The PC rate of a "Q" speed index (the rate the tool opens its port at), or none for
// an index no speed entry sends.
std::optional<unsigned> BaudOfSpeedIndex(Byte index);

class ModuleModel {
  public:
    // Sees every whole command before faults apply and may replace the reply (drawing,
    // reading a pixel). Not called for dropped bytes, nor for a card command the card
    // refused (no card, write protection, a sector past its end).
    using CommandHook = std::function<void(std::span<const Byte> command, ByteString& reply)>;

    // A command that declares more bytes than this (an image of 65535 × 65535 pixels)
    // is refused instead of buffered (a card file over kMaxFileBytes is refused too).
    static constexpr std::size_t kMaxCommandBytes = 16u << 20;

    // The card starts empty, in memory; SetCardStore puts a folder card in the slot.
    explicit ModuleModel(const ModuleProfile& profile, Faults faults = {}, Modes modes = {});

    void SetStatus(Byte status) { m_status = status; }
    void SetCommandHook(CommandHook hook) { m_hook = std::move(hook); }
    void SetCardStore(std::unique_ptr<CardStore> store) { m_store = std::move(store); }
    void SetCardState(const CardState& state) { m_cardState = state; }
    // Someone works the panel: touch and joystick commands are answered from `input`
    // (which must outlive the model), and may wait for it.
    void SetPanelInput(PanelInput* input) { m_input = input; }
    // The reply of a held command once its input came, or when its time ran out.
    std::optional<ByteString> HeldReply(bool timedOut) {
        return m_input ? m_input->Held(timedOut) : std::nullopt;
    }
    void SetRegisters(ModuleRegisters registers) { m_registers = std::move(registers); }
    const ModuleRegisters& Registers() const { return m_registers; }
    const CardState& GetCardState() const { return m_cardState; }

    // Appends bytes received from a host and returns every unit they complete, in order.
    // Each host's bytes are framed on their own: one host's half-sent command or file
    // transfer never takes in the other's bytes.
    std::vector<Framed> Receive(std::span<const Byte> bytes, Host host = Host::Terminal);

    int DeviceClass() const { return m_profile.deviceClass; }
    // Bytes of a command from this host not framed yet.
    std::size_t Pending(Host host = Host::Terminal) const;
    // True while bytes of a command, or of a file transfer, are still awaited from the host.
    bool Waiting(Host host = Host::Terminal) const;
    // What a module reset does after a quiet line: the host's half-received command and
    // any file transfer of it in progress are dropped, so its next byte starts a new
    // command. Returns the number of command bytes dropped.
    std::size_t DropPartial(Host host = Host::Terminal);
    // Every unit counted so far (commands, dropped bytes), as the drop fault counts them.
    long CommandCount() const { return m_commands; }
    // Switches the faults while running; the counts they refer to go on.
    void SetFaults(Faults faults) { m_faults = std::move(faults); }
    const Faults& GetFaults() const { return m_faults; }
    ModuleRegisters& EditRegisters() { return m_registers; }

    // The raw sectors, all zero until written, as the store holds them (no card state
    // or fault applies).
    using Sector = q7emu::Sector;
    Sector ReadSector(std::uint32_t sector) const;
    void WriteSector(std::uint32_t sector, std::span<const Byte> data);
    // As a command of the module reaches them: none/false when there is no card, the
    // sector lies past its end, a fault refuses it, the card is protected (writes) or
    // the medium fails.
    std::optional<Sector> CardRead(std::uint32_t sector) const;
    bool CardWrite(std::uint32_t sector, const Sector& data);

    // The card's FAT files, by name as sent (compared without regard to case). They are
    // kept apart from the raw sectors: the emulator has no file system on them.
    std::map<std::string, ByteString> Files() const;
    void PutFile(const std::string& name, const ByteString& data);

  private:
    // While a file goes to or comes from the card, the bytes on the line are not commands.
    struct WriteTransfer {
        std::string name;
        ByteString data;
        std::size_t size = 0;
        std::size_t blockSize = 0; // 0: the whole file in one block
        std::size_t inBlock = 0;
        bool append = false;
        bool doubleAck = false; // one acknowledgement ahead of the PC
        long blockAcks = 0;     // block acknowledgements sent so far, for the fault
    };
    struct ReadTransfer {
        ByteString data;
        std::size_t sent = 0;
        std::size_t blockSize = 0;
        bool missing = false;
        bool stalled = false;
    };

    bool ReceiveFileData(std::vector<Framed>& out);
    bool ReceiveWriteData(std::vector<Framed>& out);
    bool ReceiveReadAck(std::vector<Framed>& out);
    // The next block acknowledgement of a write; abandon when the fault drops the file.
    ByteString BlockAck(WriteTransfer& w, bool& abandon);
    ByteString FinishWrite(WriteTransfer& w);
    ByteString FinalByte(bool& refused) const;
    ByteString StartWrite(std::span<const Byte> command);
    ByteString StartRead(std::span<const Byte> command);
    ByteString Directory(std::span<const Byte> command, Framed& unit) const;
    ByteString Answer(std::span<const Byte> command, Framed& unit);
    ByteString AnswerCard(std::span<const Byte> command, Framed& unit);
    ByteString AnswerSectorRead(std::uint32_t sector) const;
    ByteString AnswerControl(Byte sub, Byte value);
    ByteString AnswerFlash(Byte sub, Byte value);
    ByteString Echo(std::span<const Byte> bytes);
    // countsAsCommand: file data and acknowledgements do not count for dropAfter.
    void ApplyFaults(ByteString& reply, bool countsAsCommand = true);
    Framed Drop(std::size_t count);
    bool SectorOnCard(std::uint32_t sector) const {
        return m_cardState.present && sector < m_cardState.sectors;
    }

    ModuleProfile m_profile;
    Faults m_faults;
    Modes m_modes;
    long m_echoBursts = 0;
    ModuleRegisters m_registers;
    Byte m_status;
    CommandHook m_hook;
    PanelInput* m_input = nullptr;
    long m_commands = 0;
    std::uint32_t m_garbageSeed = 0x2545F491;
    std::uint32_t m_byteAddress = 0;
    std::unique_ptr<CardStore> m_store;
    CardState m_cardState;
    // Where one host's byte stream stands.
    struct Framing {
        ByteString pending;
        std::size_t start = 0; // first byte of pending not yet framed
        // The command at start needs at least this many bytes before it is measured
        // again, so a long command that comes in pieces is not measured over and over.
        std::size_t measureAt = 0;
        // A long text is open at the command's start: the bytes before this offset hold
        // no 0x00, so only later ones can end it.
        std::size_t openTextFrom = 0;
        std::optional<WriteTransfer> writing;
        std::optional<ReadTransfer> reading;
        // File data of a dropped write the PC was already granted; it is not read as
        // commands.
        std::size_t swallow = 0;
        bool echoing = false; // the packet echo test runs: every byte goes back
    };
    static constexpr std::size_t kHosts = 2;
    std::array<Framing, kHosts> m_hosts;
    // The host whose bytes are being framed; set by Receive before anything uses it, so
    // a moved model never frames through the old one's.
    Framing* m_f = &m_hosts[0];
};

} // namespace q7emu
