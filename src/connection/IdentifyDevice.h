#pragma once
// Which module is at the other end: from its version reply on a port, or from the
// ROM image in No Display mode. Sets the identification fields of LinkState and
// builds the status line under "Comms Setup".

#include "link/Engine.h"
#include "sim/RomImage.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace q7 {

inline constexpr std::size_t kVersionReplySize = 5;

// A module that the version reply names by its panel width (in the orientation it
// starts in), with the device class that width gives.
struct KnownModel {
    int width = 0;
    int deviceClass = 0;
    const char* name = "";
};
const KnownModel* ModelOfWidth(int width);
std::span<const KnownModel> KnownModels();
// The model name of a module identified on a port ("Dv-128-K1"); empty for a class-1
// module, another device type, or a width no model has.
std::string ModelName(const LinkState& link);

// No Display mode, with a loaded ROM image. Returns the status line.
std::string IdentifyFromRom(LinkState& link, const RomImage& rom);

struct IdentifyResult {
    bool identified = false; // false: the port has been closed again
    std::string statusLine;
};

// "V" 0x00 through sendcmd. loadRom runs for device types 0 and 1 (it may change the
// orientation). No reply, a reply shorter than five bytes or an unknown panel width
// logs a line and closes the port.
IdentifyResult IdentifyOnPort(Engine& engine, const LogSink& log,
                              const std::function<void()>& loadRom);

// The log lines of "Query Version" for the reply to "V" 0x01. Resolutions are the
// plain codes' pixels, not turned by the orientation.
std::vector<std::string> VersionQueryLines(const ByteString& reply);

// "Query Version": sends, then logs the lines (or "<No response>").
void QueryVersion(Engine& engine, const LogSink& log);

// Loads the ROM image at `path` the way opening a link does: on failure shows the
// not-found message and switches simulation off; on success takes the image's
// initial orientation. fontEntries receives the new font selector entries. Why a
// file was refused goes to `log`, the user sees the not-found message.
bool LoadRomForLink(Engine& engine, RomImage& rom, const std::string& path,
                    std::vector<std::string>& fontEntries, const LogSink& log = {});

} // namespace q7
