/*
 * Fills in the link's type, revisions, resolutions and device class from a ROM image or from the
 * module's version reply, and words the result for the status line and the log. The reply is read
 * by position: type, hardware revision, firmware revision, then two resolution codes. For types 0
 * and 1 on a port, the size test comes before the width table, and ModelName keeps that order so
 * that name and class agree. QueryVersion only logs what it decodes and writes no link fields
 * itself.
 */
#include "connection/IdentifyDevice.h"

#include "sim/Resolution.h"

#include <cstdio>

namespace q7 {

namespace {

// Keeps the low byte and adds no leading zero. Firmware 18 is shown as 12, while the comparisons
// in the code use the decimal value.
std::string UpperHex(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value) & 0xFFu);
    return buffer;
}

// An unlisted type gives nullptr, and VersionQueryLines then leaves the name line out.
const char* TypeName(int type) {
    switch (type) {
    case 0:
        return "Sorva-1";
    case 1:
        return "Sorva-2";
    case 2:
        return "Sorva-3";
    case 3:
        return "Sorva-4";
    default:
        return nullptr;
    }
}

// The status line's lead-in; the blanks pad the names to one column.
std::string TypePrefix(int type) {
    switch (type) {
    case 0:
        return "Sorva-1   ";
    case 1:
        return "Sorva-2   ";
    case 2:
        return "Sorva-3   ";
    case 3:
        return "Sorva-4 ";
    default:
        return {};
    }
}

std::string ResolutionText(const char* label, int pixels) {
    return pixels == -1 ? std::string(label) + "? Unknown"
                        : std::string(label) + std::to_string(pixels);
}

// The modules told apart by their width alone.
constexpr KnownModel kKnownModels[] = {
    {96, 0, "Dv-96-K1"}, {128, 0, "Dv-128-K1"}, {160, 0, "Dv-160-K1"}, {240, 2, "Dv-320-K2"}};

// Firmware 17 or later with a side above 255 is class 1 whatever the width, and has
// no model name.
bool IsClassOneBySize(const LinkState& link) {
    // Tests the unturned sides, so orientation has no effect. A 240 x 320 panel with firmware 17
    // is class 1 because 320 is above 255; with firmware 16 and an unswapped width of 240 it
    // reaches the table and gets class 2.
    return link.firmwareRevision >= 17 &&
           (link.horizontalResolution > 255 || link.verticalResolution > 255);
}

} // namespace

// The result points into the static table: it stays valid for the whole run and must not be freed.
// Callers have to handle nullptr for a width that is not listed.
const KnownModel* ModelOfWidth(int width) {
    for (const KnownModel& model : kKnownModels)
        if (model.width == width)
            return &model;
    return nullptr;
}

std::span<const KnownModel> KnownModels() {
    return kKnownModels;
}

std::string ModelName(const LinkState& link) {
    if (link.deviceType != 0 && link.deviceType != 1)
        return {};
    if (IsClassOneBySize(link))
        return {};
    const KnownModel* model = ModelOfWidth(link.width);
    return model ? model->name : std::string();
}

std::string IdentifyFromRom(LinkState& link, const RomImage& rom) {
    link.horizontalResolution = ResolutionFromCode(rom.hResCode);
    link.verticalResolution = ResolutionFromCode(rom.vResCode);
    ApplyOrientation(link);
    link.deviceType = rom.deviceType;
    link.hardwareRevision = 0;
    // 17 is the lowest firmware that IsClassOneBySize accepts, so an image with a side above 255
    // passes that test as well as getting class 1 here.
    link.firmwareRevision = 17;
    if (link.width > 255 || link.height > 255) {
        link.deviceClass = 1;
        return "Internal test(Vireon), no display";
    }
    link.deviceClass = 0;
    return "Internal test(Tarnix), no display";
}

IdentifyResult IdentifyOnPort(Engine& engine, const LogSink& log,
                              const std::function<void()>& loadRom) {
    IdentifyResult result;
    const Transaction t = engine.sendcmd(CommandBytes{'V', 0x00}, SendOptions{}, log);
    const ByteString& reply = t.reply;
    // A reference to the engine's own state, so each field written below is at once visible to
    // other users of the link, even if identification fails later.
    LinkState& link = engine.Link();
    if (reply.size() < kVersionReplySize) {
        // A short reply cannot be decoded by position; the transaction line above
        // already shows what came.
        if (log)
            log("Version failed");
        engine.ClosePort();
        return result;
    }

    link.deviceType = reply[0];
    std::string line = TypePrefix(link.deviceType);
    // Type 3 gets its class here without looking at a size. Types 0 and 1 get theirs further down,
    // and for other types this function does not set one.
    if (link.deviceType == 3)
        link.deviceClass = 4;
    link.hardwareRevision = reply[1];
    link.firmwareRevision = reply[2];
    line += "   Hardware Revision: " + UpperHex(link.hardwareRevision);
    line += "   Firmware Revision: " + UpperHex(link.firmwareRevision);

    result.identified = true;
    if (link.deviceType == 0 || link.deviceType == 1) {
        // Has to run before ApplyOrientation: loading a ROM can set the link's orientation, and
        // the sides would otherwise be turned by the old one.
        if (loadRom)
            loadRom();
        link.horizontalResolution = ResolutionFromCode(reply[3]);
        link.verticalResolution = ResolutionFromCode(reply[4]);
        ApplyOrientation(link);
        // The line shows the panel as turned: a landscape start swaps the sides, so
        // an unknown code is reported on the side it ends up on, never as "-1".
        line += ResolutionText("   H res: ", link.width);
        line += ResolutionText("   V res: ", link.height);
        if (IsClassOneBySize(link)) {
            link.deviceClass = 1;
        } else if (const KnownModel* model = ModelOfWidth(link.width)) {
            link.deviceClass = model->deviceClass;
            line += std::string("  ") + model->name;
        } else {
            if (log)
                log("Unrecognised Device");
            engine.ClosePort();
            // The text built so far is still returned as the status line, so a caller has to look
            // at this flag and not at whether the line is empty.
            result.identified = false;
        }
    }
    result.statusLine = line;
    return result;
}

std::vector<std::string> VersionQueryLines(const ByteString& reply) {
    std::vector<std::string> lines;
    if (reply.empty()) {
        lines.emplace_back("<No response>");
        return lines;
    }
    // This guard must stay ahead of the indexing below, which reads up to reply[4].
    if (reply.size() < kVersionReplySize) {
        lines.push_back("Short version reply <" + HexOfBytes(reply) + ">");
        return lines;
    }
    if (const char* name = TypeName(reply[0]))
        lines.emplace_back(name);
    lines.push_back("Hardware Revision: " + UpperHex(reply[1]));
    lines.push_back("Firmware Revision: " + UpperHex(reply[2]));
    lines.push_back(ResolutionText("H res: ", ResolutionFromCode(reply[3])));
    lines.push_back(ResolutionText("V res: ", ResolutionFromCode(reply[4])));
    return lines;
}

void QueryVersion(Engine& engine, const LogSink& log) {
    const Transaction t =
        engine.sendcmd(CommandBytes{'V', 0x01}, SendOptions{.showOutcome = false}, log);
    if (!log)
        return;
    if (!t.moduleAsked && !t.HasReply()) {
        log(Decoderesp(t)); // nobody asked, nothing made up: nothing to decode
        return;
    }
    for (const std::string& line : VersionQueryLines(t.reply))
        log(line);
}

bool LoadRomForLink(Engine& engine, RomImage& rom, const std::string& path,
                    std::vector<std::string>& fontEntries, const LogSink& log) {
    Result<std::vector<std::string>> load = load_Rom(path, rom);
    if (!load) {
        if (log)
            log(load.Message());
        engine.GetPrompts().Message(kRomNotFound);
        // With no image loaded there is nothing to simulate from, so the setting goes off together
        // with the message.
        engine.Settings().simulate = false;
        return false;
    }
    // Only the orientation is stored; width and height are not recomputed here, so the caller has
    // to apply it.
    engine.Link().orientation = rom.initialOrientation;
    // Reached only on success, so a failed load leaves the caller's font entries untouched.
    fontEntries = std::move(load).Value();
    return true;
}

} // namespace q7
