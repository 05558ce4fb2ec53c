#pragma once
// What a tab panel sends through: the engine and simulator objects, the log, a guarded
// Send and the prompts. Helpers that only send (the hex box, the demo drawings, the
// command helpers of PanelKit) take this part alone.

#include "link/Bytes.h"
#include "link/Engine.h"
#include "link/LogModel.h"
#include "link/Services.h"
#include "pictures/Picture.h"
#include "script/ScriptBuffer.h"
#include "sim/CommandSimulator.h"
#include "sim/SimPanel.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QAbstractButton;

namespace q7::ui {

class PanelSender {
  public:
    virtual ~PanelSender() = default;

    virtual Engine& GetEngine() = 0;
    virtual SimPanel& Panel() = 0;
    virtual Prompts& GetPrompts() = 0;
    virtual SimSettings& Settings() = 0;
    // Turns the simulated raster with the orientation ("Orientation" group).
    virtual CommandSimulator& Simulator() = 0;
    // The recording and the loaded script.
    virtual ScriptBuffer& Script() = 0;
    // Where the picture dialogs start (the user's pictures folder) and where the
    // script object dialogs start ("Trellon/" beside the executable, or in the user's
    // documents when that is not writable). Both end in a separator.
    virtual std::string PicturesFolder() const { return {}; }
    virtual std::string ScriptFolder() const { return {}; }
    // Decodes picture files ("I - Send Image from PC file").
    virtual PictureLoader& Pictures();
    // Shows the image-set dialog for a ".vxi" file; the chosen image, or nothing when it
    // was cancelled or the file could not be read (the dialog has said why).
    virtual std::optional<Picture> ChooseImageSetImage(const std::string& vxiPath) {
        (void)vxiPath;
        return std::nullopt;
    }

    // Appends one line to the log list.
    virtual void LogLine(std::string_view text) = 0;
    LogSink Sink() {
        return [this](std::string_view text) { LogLine(text); };
    }
    // Replaces the newest log line in place (a progress line that counts up).
    virtual void RewriteLastLogLine(std::string_view text) { LogLine(text); }
    LineLog Lines() {
        return {Sink(), [this](std::string_view text) { RewriteLastLogLine(text); }};
    }

    // sendcmd with the log sink, refused (with a log line, nothing sent) when it would
    // start while another transaction or long operation is waiting (ui/BusyGuard.h).
    // Calls made by the handler that owns the running operation go through. A refused
    // command comes back with Outcome::Refused.
    virtual Transaction Send(const CommandBytes& command, const SendOptions& options = {}) = 0;
    // Connects clicked() of a button to a handler run under the same guard, so that
    // handlers with several transactions or loops of their own are refused as a whole.
    virtual void OnClick(QAbstractButton* button, std::function<void()> handler) = 0;

    virtual int DeviceClass() = 0;
};

} // namespace q7::ui
