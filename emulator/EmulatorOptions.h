#pragma once
// The command line of q7trellon-emu.

#include "ModuleModel.h"
#include "link/Result.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace q7emu {

struct EmulatorOptions {
    const ModuleProfile* profile = nullptr;
    std::optional<Byte> status; // --status; else the model's own
    Faults faults;
    std::vector<std::string> faultTexts; // each --fault WHAT=ARG as given, in order
    Modes modes;
    int replyDelayMs = 0;
    // A command left half-sent (or a transfer left hanging) is dropped after the line has
    // been quiet this long, as a module reset would; 0 keeps it for ever.
    int partialTimeoutMs = 2000;
    std::string linkPath;   // --link: a symlink to the slave side
    std::string tracePath;  // --trace
    std::string screenPath; // --screen: BMP of the panel on SIGUSR1 and at exit
    std::string romPath;    // --rom: else the bundled image of the model
    std::string cardDir;    // --card: the card kept in this folder; else in memory
    CardState card;         // --no-card, --write-protect, --card-sectors, --long-sector-refusal
    // --stack, --extended-rc, --csd, --touch-cal, --flash (read when parsed), --erase-confirm
    ModuleRegisters registers;
    bool pace = false;  // --pace: both directions at the line's rate
    bool show = false;  // --show: a window with the live panel
    int zoom = 0;       // --zoom: whole-number magnification of the window; 0 picks one
    int listenPort = 0; // --listen: also serve the module over raw TCP; 0 does not
    // --listen-address: where to listen; anyone who reaches it drives the module, so
    // by default only this machine.
    std::string listenAddress = "127.0.0.1";
    std::string controlPath; // --control: the Unix socket of the control requests
    // --control-listen: the control requests on this loopback TCP port too; 0 lets the
    // system pick one (it is printed), -1 none.
    int controlPort = -1;
    bool help = false;
};

// args are the arguments after the program name; a failure is one line, for stderr.
q7::Result<EmulatorOptions> ParseOptions(std::span<const std::string_view> args);
// One "--fault WHAT=ARG" into faults; the error line when it is not understood.
q7::Status ParseFault(std::string_view text, CardFaults& faults);
// The same, with the echo test's faults too.
q7::Status ParseFault(std::string_view text, Faults& faults);
// True for a WHAT that --fault knows.
bool IsFaultName(std::string_view what);
// "--csd HEX": 1 to 16 bytes in hex digits (blanks allowed between bytes), or "refuse".
std::optional<ByteString> ParseCsd(std::string_view text);
std::string UsageText();

} // namespace q7emu
