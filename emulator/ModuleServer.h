#pragma once
// The running emulator: Start makes everything a run needs (the pseudo-terminal, the
// module, its screen, the window, the hosts and the control socket) or says why it
// cannot; Serve then answers the hosts until a stop signal, "quit" or the window's close.

#include "EmulatorOptions.h"
#include "link/Result.h"

#include <memory>
#include <string>

namespace q7emu {

class ModuleServer {
  public:
    ~ModuleServer();
    ModuleServer(const ModuleServer&) = delete;
    ModuleServer& operator=(const ModuleServer&) = delete;

    // toolFolder holds the bundled ROM images.
    static q7::Result<std::unique_ptr<ModuleServer>> Start(const EmulatorOptions& options,
                                                           const std::string& toolFolder);
    // Prints the terminal's path as the first line, then serves; the exit status.
    int Serve();

  private:
    struct State;
    explicit ModuleServer(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace q7emu
