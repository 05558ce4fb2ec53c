#pragma once
// The emulator's own panel: every drawing, text and control command is drawn with the
// tool's simulator, in the module's device class and with the ROM image of its model,
// so the tool's simulated panel and the emulator's screen can be compared pixel for pixel.

#include "ModuleProfile.h"
#include "link/Engine.h"
#include "sim/CommandSimulator.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"

#include <memory>
#include <span>
#include <string>

namespace q7emu {

using q7::ByteString;

class ModuleScreen {
  public:
    // romPath may name a missing or unusable file: shapes are still drawn, texts are
    // not, and RomProblem() says why.
    ModuleScreen(const ModuleProfile& profile, const std::string& romPath);
    ~ModuleScreen();
    ModuleScreen(const ModuleScreen&) = delete;
    ModuleScreen& operator=(const ModuleScreen&) = delete;

    // The command hook of ModuleModel: draws the command and answers "R" with the pixel.
    void Handle(std::span<const Byte> command, ByteString& reply);

    bool HasPanel() const { return m_panel.Width() > 0 && m_panel.Height() > 0; }
    const q7::SimPanel& Panel() const { return m_panel; }
    const std::string& RomProblem() const { return m_romProblem; }

    // 24-bit BMP, written to a temporary file and renamed into place.
    bool WriteScreen(const std::string& path, std::string& error) const;

  private:
    struct Platform; // services for an engine that has no port and never waits
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<q7::Engine> m_engine;
    q7::RomImage m_rom;
    q7::SimPanel m_panel;
    std::unique_ptr<q7::CommandSimulator> m_simulator;
    std::string m_romProblem;
};

// The ROM image of a model in a tool folder: <folder>/Disp/H/<name>; empty without a panel.
std::string BundledRomPath(const std::string& toolFolder, const ModuleProfile& profile);

} // namespace q7emu
