#pragma once
// What a tab panel finds its neighbours by: the window it lives in, and the registries
// through which the window shows, hides and refills the panel's controls, places its
// own groups on the panel's page and turns the panel with the orientation.

#include "connection/DeviceCapabilities.h"

#include <functional>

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

class PanelShell {
  public:
    virtual ~PanelShell() = default;

    // The window, as parent for anything a panel creates outside its page and where
    // a panel finds the controls of other tabs by object name.
    virtual QWidget* Window() = 0;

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
