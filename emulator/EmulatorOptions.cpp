/*
 * Turns the command line into an EmulatorOptions value, or into the message for the first argument
 * that is wrong. ParseOptions walks the arguments once and leaves the details to small parsers:
 * Number for ranges, ParseCsd for the register, and the two ParseFault overloads for faults, which
 * build on Bytes and Indexed. These parsers give no value for bad text, and the caller words the
 * message. Options are only recorded here; the one file opened is that of --flash. UsageText
 * describes the same options by hand, so the two must be changed together.
 */
#include "EmulatorOptions.h"

#include "link/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace q7emu {
namespace {

// Decimal, or hex with 0x; the whole text must be the number.
std::optional<long> Number(std::string_view text, long low, long high) {
    // A leading 0 alone does not mean octal: "010" is 10.
    int base = 10;
    // At least one character must follow the prefix. "0x" alone stays decimal, is read as 0 with
    // the x left over, and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use, so comparing end with the end of the
    // text is what refuses "12ab". It also takes no leading space or plus sign, and a number too
    // large for a long sets ec. A minus sign is read, and the range then refuses it wherever low
    // is 0 or more.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

// "silent", or bytes separated by commas ("0x15", "6,6").
std::optional<Substitute> Bytes(std::string_view text) {
    Substitute sub;
    // Active with no bytes means that nothing is sent, which differs from a Substitute that was
    // never set. So the flag is set before the text is looked at.
    sub.active = true;
    if (text == "silent")
        return sub;
    while (true) {
        const auto comma = text.find(',');
        // Without a comma, substr takes the whole rest. "6,6" gives 6, then 6; an empty piece, as
        // in "6," or in an empty text, is no number and refuses the whole list.
        const auto byte = Number(text.substr(0, comma), 0, 255);
        if (!byte)
            return std::nullopt;
        sub.bytes.push_back(static_cast<Byte>(*byte));
        if (comma == std::string_view::npos)
            return sub;
        text.remove_prefix(comma + 1);
    }
}

// "K:REST" as K and REST.
std::optional<std::pair<long, std::string_view>> Indexed(std::string_view text, long low,
                                                         long high) {
    // Splits at the first colon and checks only K; REST may be empty and is left to the caller.
    // REST is a view into the caller's text and lives no longer than that. "2:0x15" gives 2 and
    // "0x15".
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto index = Number(text.substr(0, colon), low, high);
    if (!index)
        return std::nullopt;
    return std::pair{*index, text.substr(colon + 1)};
}

} // namespace

// Reads one card fault, "WHAT=ARG", into f. Each branch parses its argument in full before it
// assigns, so a refused text leaves f as it was. Faults add up over several calls; the same one
// given again replaces its earlier value, apart from the sector faults, which are kept per sector.
q7::Status ParseFault(std::string_view text, CardFaults& f) {
    const auto equals = text.find('=');
    const std::string_view what = text.substr(0, equals);
    // Without "=" the argument is empty, and each branch below refuses an empty argument, so a
    // bare name gets the message that shows its form.
    const std::string_view arg =
        equals == std::string_view::npos ? std::string_view{} : text.substr(equals + 1);
    const auto bad = [&](const char* form) {
        return q7::Fail("--fault " + std::string(what) + " needs " + form);
    };
    // The highest sector a three-byte address reaches: 2 to the power of 24, less 1, is 16777215.
    constexpr long kSector = (1L << 24) - 1;
    constexpr long kMax = std::numeric_limits<long>::max();
    if (what == "start") {
        const auto sub = Bytes(arg);
        if (!sub)
            return bad("silent or bytes (start=0x15)");
        f.start = *sub;
    } else if (what == "block-ack") {
        const auto indexed = Indexed(arg, 1, kMax);
        // Bytes sees the text only when K was valid, so a bad K and a bad reply end in the same
        // message. "2:0x15" sets blockAck to 2 and the reply to the one byte 0x15.
        const auto sub = indexed ? Bytes(indexed->second) : std::nullopt;
        if (!sub)
            return bad("K:silent or K:bytes (block-ack=2:0x15)");
        // There is one slot for K and its reply: a second block-ack replaces the first, it does
        // not add another block.
        f.blockAck = indexed->first;
        f.blockAckReply = *sub;
    } else if (what == "final") {
        const auto sub = Bytes(arg);
        if (!sub)
            return bad("silent or bytes (final=6,6)");
        f.final = *sub;
    } else if (what == "size-short") {
        const auto n = Number(arg, 0, 3);
        if (!n)
            return bad("a byte count, 0 to 3");
        f.sizeBytes = static_cast<int>(*n);
    } else if (what == "size") {
        // The upper end is the largest value four bytes can hold, so the cast to 32 bits loses
        // nothing.
        const auto n = Number(arg, 0, 0xFFFFFFFFL);
        if (!n)
            return bad("a file size, 0 to 4294967295");
        f.reportedSize = static_cast<std::uint32_t>(*n);
    } else if (what == "stall") {
        const auto n = Number(arg, 0, kMax);
        if (!n)
            return bad("a byte count");
        f.stallAfter = static_cast<std::size_t>(*n);
    } else if (what == "extra") {
        // At least 1, as zero extra bytes would be no fault. The other counts and offsets above
        // and below may be 0.
        const auto n = Number(arg, 1, 4096);
        if (!n)
            return bad("a byte count, 1 to 4096");
        f.extra = static_cast<std::size_t>(*n);
    } else if (what == "corrupt") {
        const auto n = Number(arg, 0, kMax);
        if (!n)
            return bad("a byte offset");
        f.corruptAt = static_cast<std::size_t>(*n);
    } else if (what == "sector-refuse") {
        const auto n = Number(arg, 0, kSector);
        if (!n)
            return bad("a sector, 0 to 16777215");
        // Sectors collect, so giving the fault twice with 5 and 9 refuses both.
        f.refuseSector.insert(static_cast<std::uint32_t>(*n));
    } else if (what == "sector-short") {
        const auto indexed = Indexed(arg, 0, kSector);
        // A sector has 512 bytes, so 511 is the longest read that is still short. For
        // sector-corrupt below, the same limit is the offset of the last byte.
        const auto n = indexed ? Number(indexed->second, 0, 511) : std::nullopt;
        if (!n)
            return bad("K:N, a sector and a byte count 0 to 511 (sector-short=5:300)");
        // Keyed by sector: "5:300" and then "5:100" leaves 100 for sector 5, while another sector
        // gets an entry of its own.
        f.shortSector[static_cast<std::uint32_t>(indexed->first)] = static_cast<std::size_t>(*n);
    } else if (what == "sector-corrupt") {
        const auto indexed = Indexed(arg, 0, kSector);
        const auto n = indexed ? Number(indexed->second, 0, 511) : std::nullopt;
        if (!n)
            return bad("K:N, a sector and a byte offset 0 to 511 (sector-corrupt=642:3)");
        f.corruptSector[static_cast<std::uint32_t>(indexed->first)] = static_cast<std::size_t>(*n);
    } else if (what == "screen-copy") {
        // The only argument taken is the word itself; there is no text that switches the fault off
        // again.
        if (arg != "refuse")
            return bad("\"refuse\"");
        f.refuseScreenCopy = true;
    } else if (what == "listing-delay" || what == "block-delay") {
        const auto ms = Number(arg, 0, 600000);
        if (!ms)
            return bad("milliseconds, 0 to 600000");
        (what == "block-delay" ? f.blockDelayMs : f.listingLineDelayMs) = static_cast<int>(*ms);
    } else {
        return q7::Fail("unknown fault \"" + std::string(what) + "\" (see --help)");
    }
    return q7::Success();
}

// The entry point for faults of every kind: it handles the two echo faults itself and passes
// everything else to the card overload, chosen by the type of the second argument. Unknown names
// are therefore refused there, with that overload's message.
q7::Status ParseFault(std::string_view text, Faults& faults) {
    const auto equals = text.find('=');
    const std::string_view what = text.substr(0, equals);
    if (what != "echo-corrupt" && what != "echo-drop")
        return ParseFault(text, faults.card);
    // K starts at 1, as "every 0th packet" has no meaning. A missing "=" is treated like a bad
    // number, so both get the same message.
    const auto n = equals == std::string_view::npos
                       ? std::nullopt
                       : Number(text.substr(equals + 1), 1, std::numeric_limits<long>::max());
    if (!n)
        return q7::Fail("--fault " + std::string(what) + " needs a packet count K, 1 or more");
    (what == "echo-corrupt" ? faults.echo.corruptEvery : faults.echo.dropEvery) = *n;
    return q7::Success();
}

// Knows the bare names only: "stall" is one, "stall=5" is not. The list repeats the names tested
// in the two ParseFault overloads, 14 for the card and 2 for the echo test, so a fault added there
// must be added here too.
bool IsFaultName(std::string_view what) {
    static constexpr std::string_view kNames[] = {
        "start",         "block-ack",    "final",          "size-short",
        "size",          "stall",        "extra",          "corrupt",
        "sector-refuse", "sector-short", "sector-corrupt", "screen-copy",
        "listing-delay", "block-delay",  "echo-corrupt",   "echo-drop"};
    return std::ranges::find(kNames, what) != std::end(kNames);
}

// Gives the register's bytes, or no value for bad text. Zero bytes stand for "refuse", so a text
// without any digits must not come out that way and is turned down below.
std::optional<ByteString> ParseCsd(std::string_view text) {
    if (text == "refuse")
        return ByteString{};
    std::string digits;
    for (const char c : text) {
        // Separators are dropped wherever they stand, so "00:2F", "00 2F" and "002F" all give the
        // bytes 00 and 2F.
        if (c == ' ' || c == ':')
            continue;
        // The cast matters: isxdigit is undefined for a negative char, which a byte above 0x7F can
        // be.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    // Counted after the separators are gone: 32 digits are 16 bytes, and an odd digit is refused
    // because it would leave half a byte.
    if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 32)
        return std::nullopt;
    ByteString bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<Byte>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The model list is made from Profiles(), so a new model shows up by itself. Names, ranges and
// defaults elsewhere are plain text: a limit changed in ParseOptions or ParseFault has to be
// changed here as well.
std::string UsageText() {
    std::string text = "Usage: q7trellon-emu [options]\n"
                       "A display module on a pseudo-terminal. Prints the terminal's path as the\n"
                       "first line, then runs until interrupted (SIGINT or SIGTERM) or told to\n"
                       "quit on its control socket.\n\n"
                       "  --model NAME       module to stand in for (default dv-128-k1; the\n"
                       "                     card file commands need a model with FAT):\n";
    for (const auto& profile : Profiles()) {
        std::string line = "                       " + std::string(profile.name);
        // Pads to column 40 so that the panel sizes line up, but adds at least one space: a line
        // of 30 characters grows to 40, one of 45 to 46.
        line.resize(std::max<std::size_t>(line.size() + 1, 40), ' ');
        // A width of 0 marks a model without a panel.
        line += profile.width > 0 ? std::to_string(profile.width) + "x" +
                                        std::to_string(profile.height) + " panel"
                                  : "no panel";
        // The status byte's card bits: raw sectors always, card files only with FAT.
        line +=
            (profile.status & 0x40) != 0 ? ", card with FAT files" : ", card (raw sectors only)";
        text += line + "\n";
    }
    text += "  --status BYTE      reply to \"z\" (0-255, or 0x00-0xFF)\n"
            "  --link PATH        also make PATH a symlink to the terminal\n"
            "  --trace FILE       write one line per received command, in hex\n"
            "  --screen FILE      write the panel as a 24-bit BMP on SIGUSR1 and at exit\n"
            "  --rom FILE         ROM image for the texts (default: the model's image in\n"
            "                     Disp/H/ of the images that ship with the tool)\n"
            "  --echo             a \"Z\" starts the packet echo test (else it is sleep)\n"
            "  --stack N          \"h\" (stack use) answers N (0-255, default 64)\n"
            "  --extended-rc N    \"x\" (extended result code) answers N (0-65535, default 0)\n"
            "  --csd HEX          \"@D\" answers these 1 to 16 bytes (default: a 1 GiB card\n"
            "                     of CSD version 1); \"refuse\" answers 15\n"
            "  --touch-cal W,H    \"Y\" FF answers the words W and H (default 0,0)\n"
            "  --flash FILE       the flash pages (256 of 512 bytes) start as FILE's bytes,\n"
            "                     the rest FF; else all FF\n"
            "  --erase-confirm BYTE  the byte after \"X\" 80 that erases the flash (default\n"
            "                     0xA5, the tool's default); any other is refused with 15\n"
            "  --silent           answer nothing\n"
            "  --nak              answer every command with 0x15\n"
            "  --garbage          answer with bytes that are neither 0x06 nor 0x15\n"
            "  --reply-delay MS   wait MS milliseconds before each reply\n"
            "  --partial-timeout MS  drop a half-received command or transfer after MS of\n"
            "                     quiet line (default 2000; 0 never)\n"
            "  --drop-after N     stop answering after N commands\n"
            "  --pace             send and take bytes at the line's rate (10 bits a byte at\n"
            "                     the speed the terminal is set to), not at once\n\n"
            "A visible module and a remote host:\n"
            "  --show             open a window with the live panel (needs a display):\n"
            "                     mouse presses are the module's touches, the arrow keys and\n"
            "                     Enter its joystick; a status line shows the line speed,\n"
            "                     the card and the last command\n"
            "  --zoom N           the window's whole-number magnification (1-16; default:\n"
            "                     the largest that fits the screen, at most 4)\n"
            "  --listen PORT      also serve the module over raw TCP on PORT (one host at a\n"
            "                     time), besides the terminal\n"
            "  --listen-address ADDR\n"
            "                     the address to listen on (default 127.0.0.1). There is no\n"
            "                     authentication: whoever reaches the port drives the module\n"
            "  --control PATH     take control requests (JSON lines: touches, joystick,\n"
            "                     screenshots, faults, the card; see the README) on a Unix\n"
            "                     socket at PATH, open to this user only\n"
            "  --control-listen PORT\n"
            "                     the same requests on 127.0.0.1:PORT (0: any free port, which\n"
            "                     is printed); no authentication, this machine only\n\n"
            "The memory card:\n"
            "  --card DIR         keep the card in DIR between runs: the sectors in a sparse\n"
            "                     image (.q7card-sectors.img), each card file as a file; else\n"
            "                     the card lives in memory for one run\n"
            "  --card-sectors N   the card's capacity in sectors (1-16777216, default all\n"
            "                     16777216 a sector address reaches); higher ones are refused\n"
            "  --no-card          an empty slot: every card command but \"@i\" is refused, and\n"
            "                     the status byte has bit 7 clear\n"
            "  --write-protect    writes of sectors, bytes and files and \"@C\" are refused\n"
            "  --long-sector-refusal\n"
            "                     a refused \"@R\" is 15 and the three address bytes,\n"
            "                     not a lone 15\n\n"
            "Card faults (--fault WHAT=ARG, repeatable; BYTES is \"silent\" for nothing at\n"
            "all, or bytes separated by commas, such as 0x15 or 6,6):\n"
            "  start=BYTES        the reply to \"@t\"; the file is not taken\n"
            "  block-ack=K:BYTES  the K-th block acknowledgement a file write waits for (the\n"
            "                     one after its block K); silent or 0x15 drop the file\n"
            "  final=BYTES        the byte after the last block of a write or a read; 0x15\n"
            "                     drops a written file\n"
            "  size-short=N       \"@a\" sends only N (0-3) of its four size bytes\n"
            "  size=N             \"@a\" reports N bytes; the file's true bytes follow\n"
            "  stall=N            a file read sends N data bytes, then nothing more\n"
            "  extra=N            N bytes 06 more after the final byte of a write or read\n"
            "  corrupt=N          data byte N (from 0) of every file read or written inverted\n"
            "  sector-refuse=K    \"@R\" and \"@W\" of sector K refused (repeatable)\n"
            "  sector-short=K:N   \"@R\" of sector K sends only its first N bytes\n"
            "  sector-corrupt=K:N byte N of sector K inverted in \"@R\" and \"@r\" (repeatable)\n"
            "  echo-corrupt=K     the echo test: every K-th packet comes back with its first\n"
            "                     byte inverted\n"
            "  echo-drop=K        the echo test: every K-th packet comes back without its\n"
            "                     last byte\n"
            "  screen-copy=refuse \"@C\" answered 15, nothing copied\n"
            "  listing-delay=MS   \"@d\" sends each line, and its final byte, MS later\n"
            "  block-delay=MS     every file block of a read and acknowledgement of a write\n"
            "                     waits MS\n\n"
            "  --help             show this text\n";
    return text;
}

// NOLINTNEXTLINE(readability-function-size): one branch per option, in the order of the usage text
q7::Result<EmulatorOptions> ParseOptions(std::span<const std::string_view> args) {
    EmulatorOptions options;
    // Set before the walk, so the profile is the default model unless --model replaces it.
    options.profile = FindProfile("dv-128-k1");
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. It must be called once per option. The text is taken as it stands, even if it
        // starts with dashes: "--link --echo" makes the path "--echo".
        const auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        const auto fail = [](const std::string& why) { return q7::Fail(why); };
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a wrong option later in the line is still an error.
            options.help = true;
        } else if (arg == "--silent") {
            options.faults.silent = true;
        } else if (arg == "--nak") {
            options.faults.nak = true;
        } else if (arg == "--garbage") {
            options.faults.garbage = true;
        } else if (arg == "--echo") {
            options.modes.echoOnZ = true;
        } else if (arg == "--pace") {
            options.pace = true;
        } else if (arg == "--show") {
            options.show = true;
        } else if (arg == "--no-card") {
            options.card.present = false;
        } else if (arg == "--write-protect") {
            options.card.writeProtected = true;
        } else if (arg == "--long-sector-refusal") {
            options.card.longSectorRefusal = true;
        } else if (arg == "--model" || arg == "--status" || arg == "--link" || arg == "--trace" ||
                   arg == "--screen" || arg == "--rom" || arg == "--reply-delay" ||
                   arg == "--partial-timeout" || arg == "--drop-after" || arg == "--card" ||
                   arg == "--card-sectors" || arg == "--fault" || arg == "--zoom" ||
                   arg == "--listen" || arg == "--listen-address" || arg == "--stack" ||
                   arg == "--extended-rc" || arg == "--csd" || arg == "--touch-cal" ||
                   arg == "--flash" || arg == "--erase-confirm" || arg == "--control" ||
                   arg == "--control-listen") {
            const auto text = value();
            if (!text)
                return fail(std::string(arg) + " needs a value");
            if (arg == "--model") {
                // An unknown name gives null, which is refused at once, so options that are
                // returned hold a profile as long as the default name exists.
                options.profile = FindProfile(*text);
                if (!options.profile)
                    return fail("unknown model \"" + std::string(*text) + "\" (see --help)");
            } else if (arg == "--status") {
                // Number takes both forms the usage text offers: "144" and "0x90" give the same
                // byte.
                const auto status = Number(*text, 0, 255);
                if (!status)
                    return fail("--status needs a byte value, 0 to 255");
                options.status = static_cast<Byte>(*status);
            } else if (arg == "--reply-delay") {
                const auto ms = Number(*text, 0, 600000);
                if (!ms)
                    return fail("--reply-delay needs milliseconds, 0 to 600000");
                options.replyDelayMs = static_cast<int>(*ms);
            } else if (arg == "--partial-timeout") {
                const auto ms = Number(*text, 0, 600000);
                if (!ms)
                    return fail("--partial-timeout needs milliseconds, 0 to 600000");
                options.partialTimeoutMs = static_cast<int>(*ms);
            } else if (arg == "--drop-after") {
                const auto count = Number(*text, 0, std::numeric_limits<long>::max());
                if (!count)
                    return fail("--drop-after needs a command count, 0 or more");
                options.faults.dropAfter = *count;
            } else if (arg == "--card-sectors") {
                // At least one sector, at most what an address can reach; the value then fits the
                // 32-bit field.
                const auto count = Number(*text, 1, kAddressableSectors);
                if (!count)
                    return fail("--card-sectors needs a sector count, 1 to 16777216");
                options.card.sectors = static_cast<std::uint32_t>(*count);
            } else if (arg == "--zoom") {
                const auto zoom = Number(*text, 1, 16);
                if (!zoom)
                    return fail("--zoom needs a whole number, 1 to 16");
                options.zoom = static_cast<int>(*zoom);
            } else if (arg == "--listen") {
                // 0 is refused here, unlike for --control-listen, where it asks the system for any
                // free port.
                const auto port = Number(*text, 1, 65535);
                if (!port)
                    return fail("--listen needs a TCP port, 1 to 65535");
                options.listenPort = static_cast<int>(*port);
            } else if (arg == "--control-listen") {
                const auto port = Number(*text, 0, 65535);
                if (!port)
                    return fail("--control-listen needs a TCP port, 0 to 65535");
                options.controlPort = static_cast<int>(*port);
            } else if (arg == "--listen-address") {
                if (text->empty())
                    return fail("--listen-address needs an address");
                options.listenAddress = std::string(*text);
            } else if (arg == "--fault") {
                // The fault is parsed straight into options.faults, on top of those given before
                // it, which is how --fault can be repeated.
                if (const q7::Status parsed = ParseFault(*text, options.faults); !parsed)
                    return fail(parsed.Message());
                // The text is kept beside the parsed form, and only once it is known to be valid.
                // It is copied, so it does not depend on the argument's storage.
                options.faultTexts.emplace_back(*text);
            } else if (arg == "--stack" || arg == "--erase-confirm") {
                // Both options take one byte, so they share the check; the conditional below picks
                // the register that gets it.
                const auto n = Number(*text, 0, 255);
                if (!n)
                    return fail(std::string(arg) + " needs a byte value, 0 to 255");
                (arg == "--stack" ? options.registers.stackUse : options.registers.eraseConfirm) =
                    static_cast<Byte>(*n);
            } else if (arg == "--extended-rc") {
                const auto n = Number(*text, 0, 65535);
                if (!n)
                    return fail("--extended-rc needs a number, 0 to 65535");
                options.registers.extendedRc = static_cast<std::uint16_t>(*n);
            } else if (arg == "--csd") {
                const auto csd = ParseCsd(*text);
                if (!csd)
                    return fail("--csd needs 1 to 16 bytes in hex digits, or \"refuse\"");
                // For "refuse" this is an empty string of bytes, the same state that the control
                // request "card_register" sets with an empty "hex".
                options.registers.csd = *csd;
            } else if (arg == "--touch-cal") {
                // "240,320" gives 240 and 320. Without a comma the first substr takes the whole
                // text as W and H has no value, so a lone number is refused. A second comma ends
                // up in the text of H and makes that no number.
                const auto comma = text->find(',');
                const auto w = Number(text->substr(0, comma), 0, 65535);
                const auto h = comma == std::string_view::npos
                                   ? std::nullopt
                                   : Number(text->substr(comma + 1), 0, 65535);
                if (!w || !h)
                    return fail("--touch-cal needs W,H, two numbers 0 to 65535 (240,320)");
                options.registers.touchWidth = static_cast<std::uint16_t>(*w);
                options.registers.touchHeight = static_cast<std::uint16_t>(*h);
            } else if (arg == "--flash") {
                const std::size_t size = options.registers.flash.size();
                // The flash's own size goes along with the path. The copy below has no bound of
                // its own and relies on getting no more bytes than that.
                auto bytes = q7::ReadFileWhole(std::string(*text), size);
                if (!bytes)
                    return fail("--flash: " + bytes.Message());
                // Fills from the first page on; a shorter file leaves the bytes after its end as
                // they were.
                std::copy(bytes->begin(), bytes->end(), options.registers.flash.begin());
            } else if (text->empty()) {
                return fail(std::string(arg) + " needs a path");
            } else if (arg == "--link") {
                options.linkPath = *text;
            } else if (arg == "--trace") {
                options.tracePath = *text;
            } else if (arg == "--rom") {
                options.romPath = *text;
            } else if (arg == "--card") {
                options.cardDir = *text;
            } else if (arg == "--control") {
                options.controlPath = *text;
            } else {
                // Only --screen is left of the names in the list above.
                options.screenPath = *text;
            }
        } else {
            return fail("unknown option \"" + std::string(arg) + "\" (see --help)");
        }
    }
    return options;
}

} // namespace q7emu
