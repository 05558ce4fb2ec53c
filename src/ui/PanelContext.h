#pragma once
// What a tab panel gets from the main window: the engine and simulator objects, the
// log, a guarded Send, the prompts and the registries through which the window shows,
// hides and refills the panel's controls.
//
// Each tab has a builder, defined in src/ui/panels/<TabName>Panel.cpp:
//     void BuildGeneralTab(QWidget* page, PanelContext& ctx);
// The page is an empty QWidget (already named and captioned); the builder gives it a
// layout and its group boxes. The window builds the 14 tabs in their order.
//
// Controls the window finds by object name (connect their handlers to clicked(), so
// that the window can set them with signals blocked and send nothing):
//   SpeedButton1 "Display on", SpeedButton2 "Power  On", SpeedButton3 "Backlight on",
//   SpeedButton4 "Touch on", SpeedButton5 "New Fmt Images" (checkable, checked = down).
// The window's own "Device Status" boxes, for panels that tick them:
//   CheckBoxUsd, CheckBoxFat, CheckBoxRaw, CheckBoxProtectedFat, CheckBoxV2Images,
//   CheckBoxOnly1stLineIndented.

#include "connection/DeviceCapabilities.h"
#include "link/Bytes.h"
#include "link/Engine.h"
#include "link/LogModel.h"
#include "link/Services.h"
#include "pictures/Picture.h"
#include "script/ScriptBuffer.h"
#include "sim/CommandSimulator.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QAbstractButton;
class QComboBox;
class QWidget;

namespace q7::ui {

// What the visibility table knows when it is applied (at start, after Open and Close,
// and after "Init uSD").
struct VisibilityState {
    bool open = false;     // open layout
    bool extended = false; // started with "ALL"
    DeviceCapabilities caps;
    int deviceClass = 0;
    int deviceType = 0;
    int firmwareRevision = 0;
    bool deviceConnected = false;
    bool cardStatus = false; // the status query read the card status ("z")
};

// The rules a panel control can be registered under. Controls that are not
// registered are always shown (their tab decides).
enum class Visible {
    Extended, // only in the extended layout
    Display,  // capability "display"
    DisplayOrFat,
    Sound,
    NewImages,
    Fat,
    Raw,
    Orientation,
    Variables,
    Class1,           // device class 1
    Class1Or2,        // device class 1 or 2
    NotSorva4,        // hidden for device type 3 (the card groups of "Raw SD"/"Fat")
    ConnectedDisplay, // a real module with a display ("Copy Screen to Display" ...)
    SleepPanel,       // "Z - Sleep": a connected class-1 module (not type 3), firmware 17+
    DoubleAck,        // "Double Ack to begin Xmit" (register with onHidden checking it)
};

using VisibilityPredicate = std::function<bool(const VisibilityState&)>;

// Controls the window itself changes besides showing and hiding them.
enum class ShellRole {
    TouchButton,         // "Get Touch", "Detect Region", "Wait": disabled at start,
                         // by Close and by the DTR buttons
    CopyDisplayToScreen, // gets the "... Sectors starting at ..." hint on Open
    ImageButton,         // the picture-upload "Image" button, shown with the panel
};

// Shell groups that live on tabs other helpers build. A tab builder places them where
// its layout wants them; the window adds any that were not placed to the end of
// their page.
enum class ShellGroup {
    QueryVersion, // "V" group with "Query Version" (General tab)
    InitUsdFat,   // "@i" group with "Init uSD" (Fat tab)
    InitUsdRaw,   // "@i" group with "Init uSD" (Raw SD tab)
    Autobaud,     // "Autobaud" button (Tests tab, extended layout)
};

class PanelContext {
  public:
    virtual ~PanelContext() = default;

    virtual Engine& GetEngine() = 0;
    virtual SimPanel& Panel() = 0;
    virtual RomImage& Rom() = 0;
    virtual Prompts& GetPrompts() = 0;
    virtual SimSettings& Settings() = 0;
    // Turns the simulated raster with the orientation ("Orientation" group).
    virtual CommandSimulator& Simulator() = 0;
    // The recording and the loaded script.
    virtual ScriptBuffer& Script() = 0;
    // The window, as parent for anything a panel creates outside its page.
    virtual QWidget* Window() = 0;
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

    // sendcmd with the log sink, refused (with a log line, nothing sent, false
    // returned) when it would start while another transaction or long operation is
    // waiting. Calls made by the handler that owns the running operation go through.
    // A refused command comes back with Outcome::Refused.
    virtual Transaction Send(const CommandBytes& command, const SendOptions& options = {}) = 0;
    // Runs a handler under the same guard: refused like Send when another one is
    // waiting. Use it for handlers with several transactions or their own loops.
    virtual bool Guarded(const std::function<void()>& handler) = 0;
    // Connects clicked() of a button to a guarded handler.
    virtual void OnClick(QAbstractButton* button, std::function<void()> handler) = 0;
    // True while a transaction or guarded handler runs.
    virtual bool Busy() const = 0;

    virtual int DeviceClass() = 0;
    virtual int DeviceType() = 0;
    virtual const DeviceCapabilities& Capabilities() const = 0;
    virtual bool Extended() const = 0;

    // A font list refilled ("0 - 5x7", ...) by every ROM load, first entry selected.
    virtual void RegisterFontSelector(QComboBox* selector) = 0;
    // One row of the visibility table. onHidden runs when the rule hides the control
    // (unchecking a "Result to Variable" box, zeroing a group selector).
    virtual void RegisterVisibility(Visible rule, QWidget* control,
                                    std::function<void()> onHidden = {}) = 0;
    virtual void RegisterVisibility(VisibilityPredicate rule, QWidget* control,
                                    std::function<void()> onHidden = {}) = 0;
    virtual void RegisterRole(ShellRole role, QWidget* control) = 0;
    // Creates one of the window's own groups, parented to `parent`, for the caller's
    // layout. Call once per group.
    virtual QWidget* CreateShellGroup(ShellGroup group, QWidget* parent) = 0;

    // The "Orientation" group registers how to show a code (250, 248, 249, 247; any
    // other: no item). Open calls it while OrientationBeingSet() is true, so the
    // group's click handler sends nothing then.
    virtual void RegisterOrientationSelector(std::function<void(int code)> select) = 0;
    virtual bool OrientationBeingSet() const = 0;
    // After the panel was resized or turned: the screen view lays itself out again.
    virtual void PanelGeometryChanged() = 0;
};

} // namespace q7::ui
