// Opens the --show window from its module, so that only a shown emulator loads the
// toolkit's widgets and the display libraries under them.

#include "InputControls.h"
#include "PanelWindow.h"

#include <cstdlib>

#include <dlfcn.h>
#include <unistd.h>

namespace q7emu {
namespace {

// The window, the controls it calls and the module its code lives in, let go of in
// that order.
class LoadedPanelView : public PanelView {
  public:
    LoadedPanelView(void* handle, std::unique_ptr<PanelControls> controls)
        : m_handle(handle), m_controls(std::move(controls)) {}
    ~LoadedPanelView() override {
        m_view.reset();
        m_controls.reset();
        ::dlclose(m_handle);
    }
    LoadedPanelView(const LoadedPanelView&) = delete;
    LoadedPanelView& operator=(const LoadedPanelView&) = delete;

    PanelControls& Controls() { return *m_controls; }
    void Take(PanelView* view) { m_view.reset(view); }
    bool Pump(const PanelStatus& status) override { return m_view->Pump(status); }

  private:
    void* m_handle;
    std::unique_ptr<PanelControls> m_controls;
    std::unique_ptr<PanelView> m_view;
};

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

q7::Result<std::unique_ptr<PanelView>> OpenPanelWindow(const ModuleScreen& screen,
                                                       PanelInput& input, int zoom,
                                                       const std::vector<std::string>& folders) {
    // Without a display the toolkit would end the process; say so instead.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        return q7::Fail("--show needs a display (DISPLAY or WAYLAND_DISPLAY is not set); "
                        "without --show the emulator runs headless");
    }
    std::string why = std::string(kPanelModuleFile) + " was not found";
    bool found = false; // a file of that name was there
    for (const std::string& folder : folders) {
        const std::string path = folder + kPanelModuleFile;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // A module that is there but does not load says more than a missing one.
            const char* error = ::dlerror();
            if (!found && ::access(path.c_str(), F_OK) == 0) {
                found = true;
                why = error != nullptr ? error : path;
            }
            continue;
        }
        using Make = PanelView* (*)(const q7::SimPanel*, PanelControls*, int);
        const auto make = reinterpret_cast<Make>(::dlsym(handle, kPanelModuleEntry));
        if (make == nullptr) {
            why = path + ": no entry point " + kPanelModuleEntry;
            ::dlclose(handle);
            continue;
        }
        auto loaded =
            std::make_unique<LoadedPanelView>(handle, std::make_unique<InputControls>(input));
        loaded->Take(make(&screen.Panel(), &loaded->Controls(), zoom));
        return std::unique_ptr<PanelView>(std::move(loaded));
    }
    return q7::Fail("--show cannot open its window: " + why);
}

std::vector<std::string> PanelModuleFolders(const std::string& toolFolder) {
    return {toolFolder + "/", toolFolder + "/../lib/q7trellon/"};
}

} // namespace q7emu
