#pragma once
// The emulator's own panel: every drawing, text and control command is drawn with the
// tool's simulator, in the module's device class and with the ROM image of its model,
// so the tool's simulated panel and the emulator's screen can be compared pixel for pixel.

#include "ModuleProfile.h"
#include "link/LinkState.h"
#include "link/Result.h"
#include "link/SimSettings.h"
#include "protocol/ModuleConstants.h"
#include "sim/CommandSimulator.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

    // The raw sectors of the module's card, for the commands that copy between the card
    // and the screen ("@C", "@I", "@V", "@M") and the stored display objects ("@O").
    // Without them those commands draw nothing. A read gives none and a write false for
    // a sector the card refuses (past its end, protected, a fault).
    using Sector = std::array<Byte, q7::kSectorBytes>;
    struct Card {
        std::function<std::optional<Sector>(std::uint32_t)> read;
        std::function<bool(std::uint32_t, const Sector&)> write;
        std::uint32_t sectors = 1u << 24; // the capacity
    };
    void SetCard(Card card) { m_card = std::move(card); }
    // Asked between sectors of long work (a video of many frames): true ends it at once.
    void SetStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }

    bool HasPanel() const { return m_panel.Width() > 0 && m_panel.Height() > 0; }
    const q7::SimPanel& Panel() const { return m_panel; }
    const std::string& RomProblem() const { return m_romProblem; }

    // 24-bit BMP, written to a temporary file and renamed into place.
    q7::Status WriteScreen(const std::string& path) const;

  private:
    // False when the card command is refused.
    bool CardCommand(std::span<const Byte> command);
    bool ScreenToCard(int x, int y, int w, int h, std::uint32_t sector);
    void CardToScreen(int x, int y, int w, int h, long frames, std::uint32_t sector);
    void DisplayObject(std::uint32_t address);

    class Host;
    std::unique_ptr<Host> m_host;
    // As the tool sees this module once it has identified it: a device is connected, so
    // the simulator neither plays notes nor makes up replies.
    q7::LinkState m_link;
    q7::SimSettings m_settings;
    q7::RomImage m_rom;
    q7::SimPanel m_panel;
    std::unique_ptr<q7::CommandSimulator> m_simulator;
    std::string m_romProblem;
    Card m_card;
    std::function<bool()> m_stop;
    int m_objectDepth = 0; // a stored object that shows an object stops here
};

// The ROM image of a model in a tool folder: <folder>/Disp/H/<name>; empty without a panel.
std::string BundledRomPath(const std::string& toolFolder, const ModuleProfile& profile);

} // namespace q7emu
