#include "ModuleScreen.h"

#include "link/Color.h"
#include "link/ParamCursor.h"
#include "sim/Bmp.h"
#include "sim/Raster.h"
#include "sim/Resolution.h"
#include "sim/ToneGenerator.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace q7emu {
namespace {

class NoPort : public q7::SerialPort {
  public:
    int Open(const std::string&, std::string& errorText) override {
        errorText = "no port";
        return -1;
    }
    bool IsOpen() const override { return false; }
    void Close() override {}
    bool ReadSettings() override { return false; }
    bool WriteSettings(int) override { return false; }
    void SetReadMode(q7::ReadMode mode) override { m_mode = mode; }
    q7::ReadMode GetReadMode() const override { return m_mode; }
    int Write(std::span<const Byte>) override { return 0; }
    ByteString Read(int) override { return {}; }
    void Discard() override {}
    void Flush() override {}
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    unsigned ReadAndClearLineErrors() override { return 0; }
    bool TakeDeviceLost() override { return false; }

  private:
    q7::ReadMode m_mode = q7::ReadMode::Normal;
};

class NoPump : public q7::EventPump {
  public:
    void ProcessEvents() override {}
};

class SteadyClock : public q7::Clock {
  public:
    std::uint32_t TickMs() override {
        using namespace std::chrono;
        return static_cast<std::uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMs(int ms) override {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    double TimeOfDaySeconds() override { return 0.0; }
};

// The module shows no dialogs; nothing here is ever asked while a device is "connected".
class NoPrompts : public q7::Prompts {
  public:
    void Message(std::string_view) override {}
    bool Question(std::string_view) override { return false; }
    std::optional<std::string> OpenFile(std::string_view, const q7::FileFilter&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFile(std::string_view, const q7::FileFilter&, const std::string&,
                                        bool) override {
        return std::nullopt;
    }
    std::optional<q7::PcColor> ChooseColor(q7::PcColor) override { return std::nullopt; }
    void SetBusy(bool) override {}
};

class PlainNumbers : public q7::NumberFormat {
  public:
    std::string Fixed(double value, int decimals) override {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return text;
    }
};

// The module plays notes on its own speaker; the emulator stays silent.
class NoTone : public q7::ToneGenerator {
  public:
    void Tone(int, int) override {}
};

// "Y" 4 values to orientation codes: Landscape, Landscape R, Portrait, Portrait R.
int OrientationOfValue(Byte value) {
    switch (value) {
    case 1:
        return q7::OrientationLandscape;
    case 2:
        return q7::OrientationLandscapeR;
    case 3:
        return q7::OrientationPortrait;
    case 4:
        return q7::OrientationPortraitR;
    default:
        return 0;
    }
}

} // namespace

struct ModuleScreen::Platform {
    NoPort port;
    NoPump pump;
    SteadyClock clock;
    NoPrompts prompts;
    PlainNumbers numbers;
    NoTone tone;
};

std::string BundledRomPath(const std::string& toolFolder, const ModuleProfile& profile) {
    if (profile.romName.empty())
        return {};
    std::string path = toolFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + "Disp/H/" + std::string(profile.romName);
}

ModuleScreen::ModuleScreen(const ModuleProfile& profile, const std::string& romPath)
    : m_platform(std::make_unique<Platform>()) {
    m_engine = std::make_unique<q7::Engine>(q7::Services{m_platform->port, m_platform->pump,
                                                         m_platform->clock, m_platform->prompts,
                                                         m_platform->numbers});
    q7::LinkState& link = m_engine->link;
    // As the tool sees this module once it has identified it: a device is connected, so
    // the simulator neither plays notes nor makes up replies.
    link.deviceConnected = true;
    link.deviceClass = profile.deviceClass;
    link.deviceType = profile.version[0];
    link.hardwareRevision = profile.version[1];
    link.firmwareRevision = profile.version[2];
    link.horizontalResolution = q7::ResolutionFromCode(profile.version[3]);
    link.verticalResolution = q7::ResolutionFromCode(profile.version[4]);
    link.orientation = q7::OrientationPortrait;
    if (profile.width > 0 && !romPath.empty()) {
        const q7::RomLoad load = q7::load_Rom(romPath, m_rom);
        if (load.loaded)
            link.orientation = m_rom.initialOrientation; // the ROM's start orientation
        else
            m_romProblem = romPath + ": " + (load.problem.empty() ? load.message : load.problem);
    } else if (profile.width > 0) {
        m_romProblem = "no ROM image";
    }
    const bool portrait =
        link.orientation == q7::OrientationPortrait || link.orientation == q7::OrientationPortraitR;
    link.width = portrait ? link.horizontalResolution : link.verticalResolution;
    link.height = portrait ? link.verticalResolution : link.horizontalResolution;
    if (profile.width > 0 && link.width > 0 && link.height > 0)
        m_panel.SetSize(link.width, link.height);

    m_simulator =
        std::make_unique<q7::CommandSimulator>(*m_engine, m_rom, m_panel, m_platform->tone);
    m_engine->simulator = m_simulator.get();
}

ModuleScreen::~ModuleScreen() = default;

void ModuleScreen::Handle(std::span<const Byte> command, ByteString& reply) {
    if (!HasPanel() || command.empty())
        return;
    const Byte op = command[0];
    if (op >= 0x07 && op <= 0x15)
        return; // script control and variables: nothing to draw
    if (op == 'Y' && command.size() >= 3 && command[1] == 0x04) {
        const int code = OrientationOfValue(command[2]);
        if (code != 0)
            m_simulator->ChangeOrientation(code);
        return;
    }
    // With no port the engine only runs the command's PC-side action: the simulation.
    m_engine->sendcmd(q7::CommandBytes(command.begin(), command.end()), false, false, -1,
                      [](std::string_view) {});
    if (op == 'R') {
        q7::ParamCursor cursor(command);
        const int x = cursor.ReadX(m_engine->link.deviceClass);
        const int y = cursor.ReadY(m_engine->link.deviceClass);
        const q7::Rgb565 v = q7::ColorToRgb565(q7::GetPixel(m_panel, x, y));
        reply = {static_cast<Byte>(v >> 8), static_cast<Byte>(v & 0xFF)};
    }
}

bool ModuleScreen::WriteScreen(const std::string& path, std::string& error) const {
    if (!HasPanel()) {
        error = "this model has no panel";
        return false;
    }
    return q7::WriteBmpFile(path, m_panel, error);
}

} // namespace q7emu
