#include "ModuleScreen.h"

#include "ModuleFraming.h"
#include "link/Color.h"
#include "protocol/CardFields.h"
#include "protocol/ModuleConstants.h"
#include "protocol/OpcodeTable.h"
#include "protocol/ParamCursor.h"
#include "sim/Bmp.h"
#include "sim/Raster.h"
#include "sim/Resolution.h"
#include "sim/ToneGenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace q7emu {
namespace {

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

// The simulator's world inside the module: no window to keep alive, a silent speaker,
// and the virtual card's sectors.
class ModuleScreen::Host : public q7::SimHost {
  public:
    explicit Host(ModuleScreen& screen) : m_screen(screen) {}
    q7::ToneGenerator& Tone() override { return m_tone; }
    void ProcessEvents() override {}
    q7::Clock& GetClock() override { return m_clock; }
    q7::Result<ByteString> ReadCardSector(std::uint32_t sector) override {
        if (!m_screen.m_card.read)
            return q7::Fail("no card");
        const auto data = m_screen.m_card.read(sector);
        if (!data)
            return q7::Fail("sector refused");
        return ByteString(data->begin(), data->end());
    }
    void SimulateStoredCommand(std::span<const Byte> command) override {
        ByteString reply;
        m_screen.Handle(command, reply);
    }

  private:
    ModuleScreen& m_screen;
    NoTone m_tone;
    SteadyClock m_clock;
};

std::string BundledRomPath(const std::string& toolFolder, const ModuleProfile& profile) {
    return q7::BundledRomPath(toolFolder, profile.romName);
}

ModuleScreen::ModuleScreen(const ModuleProfile& profile, const std::string& romPath)
    : m_host(std::make_unique<Host>(*this)) {
    q7::LinkState& link = m_link;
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
        const auto load = q7::load_Rom(romPath, m_rom);
        if (load)
            link.orientation = m_rom.initialOrientation; // the ROM's start orientation
        else
            m_romProblem = load.Message();
    } else if (profile.width > 0) {
        m_romProblem = "no ROM image";
    }
    q7::ApplyOrientation(link);
    if (profile.width > 0 && link.width > 0 && link.height > 0)
        m_panel.SetSize(link.width, link.height);

    m_simulator = std::make_unique<q7::CommandSimulator>(
        q7::DisplayState{m_panel, m_rom, m_link, m_settings}, *m_host);
}

ModuleScreen::~ModuleScreen() = default;

void ModuleScreen::Handle(std::span<const Byte> command, ByteString& reply) {
    if (!HasPanel() || command.empty())
        return;
    const Byte op = command[0];
    if (op >= 0x07 && op <= 0x15)
        return; // script control and variables: nothing to draw
    if (op == '@') {
        if (!CardCommand(command))
            reply = {0x15};
        return;
    }
    if (op == 'Y' && command.size() >= 3 && command[1] == 0x04) {
        const int code = OrientationOfValue(command[2]);
        if (code != 0)
            m_simulator->ChangeOrientation(code);
        return;
    }
    // The rows the tool would simulate are the ones that draw.
    if (q7::LookupOpcode(command).action == q7::PcAction::Simulate)
        m_simulator->Simulate(command);
    if (op == 'R') {
        q7::ParamCursor cursor(command);
        const int x = cursor.ReadX(m_link.deviceClass);
        const int y = cursor.ReadY(m_link.deviceClass);
        const q7::Rgb565 v = q7::ColorToRgb565(q7::GetPixel(m_panel, x, y));
        reply = {static_cast<Byte>(v >> 8), static_cast<Byte>(v & 0xFF)};
    }
}

// The card commands that draw, in the layouts the module read them in; the short "@I" and
// "@V" forms of the new image format carry no size and draw nothing here.
bool ModuleScreen::CardCommand(std::span<const Byte> command) {
    if (command.size() < 2 || !m_card.read)
        return true;
    const int cls = m_link.deviceClass;
    switch (command[1]) {
    case 'C': {
        const auto block = q7::DecodeScreenToCard(command, cls);
        return !block || ScreenToCard(block->x, block->y, block->w, block->h, block->sector);
    }
    case 'I':
    case 'V':
    case 'M': {
        // Nothing for the short layout.
        if (const auto block = q7::DecodeCardToScreen(command, cls))
            CardToScreen(block->x, block->y, block->w, block->h, block->frames, block->sector);
        return true;
    }
    case 'O': {
        const auto address = q7::DecodeObjectAddress(command);
        if (address && m_objectDepth == 0)
            DisplayObject(*address);
        return true;
    }
    default:
        return true;
    }
}

namespace {
// Rgb565 words in one card sector.
constexpr long long kWordsPerSector = static_cast<long long>(q7::kSectorBytes / 2);
} // namespace

// A w x h block as Rgb565 words, high byte first, row by row, 256 words a sector; the rest
// of the last sector is left as it was. Refused unless the block lies on the panel and its
// sectors on the card, so the work is bounded by both.
bool ModuleScreen::ScreenToCard(int x, int y, int w, int h, std::uint32_t sector) {
    if (!m_card.write)
        return true;
    if (w <= 0 || h <= 0)
        return true; // nothing to copy
    if (x < 0 || y < 0 || x + w > m_panel.Width() || y + h > m_panel.Height())
        return false;
    const long long total = static_cast<long long>(w) * h;
    const long long sectors = (total + kWordsPerSector - 1) / kWordsPerSector;
    if (sector + sectors > m_card.sectors)
        return false;
    for (long long done = 0; done < total; ++sector) {
        auto data = m_card.read(sector);
        if (!data)
            return false;
        for (std::size_t i = 0; i < q7::kSectorBytes / 2 && done < total; ++i, ++done) {
            const q7::Rgb565 v = q7::ColorToRgb565(q7::GetPixel(
                m_panel, x + static_cast<int>(done % w), y + static_cast<int>(done / w)));
            (*data)[2 * i] = static_cast<Byte>(v >> 8);
            (*data)[2 * i + 1] = static_cast<Byte>(v & 0xFF);
        }
        if (!m_card.write(sector, *data))
            return false;
    }
    return true;
}

// Frames of a w x h block from the card, one after another over the same block. Only the
// pixels that land on the panel are read and painted; a sector the card refuses (or a
// stop request) ends the painting, and what was painted stays.
void ModuleScreen::CardToScreen(int x, int y, int w, int h, long frames, std::uint32_t sector) {
    if (w <= 0 || h <= 0 || frames <= 0)
        return;
    const int col0 = std::max(0, -x), col1 = std::min(w, m_panel.Width() - x);
    const int row0 = std::max(0, -y), row1 = std::min(h, m_panel.Height() - y);
    if (col0 >= col1 || row0 >= row1)
        return; // nothing of the block is on the panel
    const long long frameWords = static_cast<long long>(w) * h;
    std::optional<Sector> data;
    long long loaded = -1; // the sector held in data, relative to the first
    for (long frame = 0; frame < frames; ++frame) {
        for (int row = row0; row < row1; ++row) {
            for (int col = col0; col < col1; ++col) {
                const long long word = frame * frameWords + static_cast<long long>(row) * w + col;
                if (word / kWordsPerSector != loaded) {
                    loaded = word / kWordsPerSector;
                    const long long at = sector + loaded;
                    if ((m_stop && m_stop()) || at >= m_card.sectors)
                        return m_panel.Notify();
                    data = m_card.read(static_cast<std::uint32_t>(at));
                    if (!data)
                        return m_panel.Notify();
                }
                const std::size_t i = static_cast<std::size_t>(word % kWordsPerSector);
                const auto v = static_cast<q7::Rgb565>((*data)[2 * i] << 8 | (*data)[2 * i + 1]);
                q7::PutPixel(m_panel, x + col, y + row, q7::Rgb565ToColor(v));
            }
        }
    }
    m_panel.Notify();
}

// A command stored at a byte address of the card, measured as the line is framed (the tool
// measures a display object it simulates the same way).
void ModuleScreen::DisplayObject(std::uint32_t address) {
    const std::uint32_t first = address / q7::kSectorBytes;
    const std::size_t offset = address % q7::kSectorBytes;
    ByteString buffer;
    const auto append = [&](std::uint32_t sector) {
        const auto data = m_card.read(sector);
        if (data)
            buffer.insert(buffer.end(), data->begin(), data->end());
        return data.has_value();
    };
    // A refused sector ends the object: what came is not a whole command.
    if (!append(first) || !append(first + 1))
        return;
    for (std::uint32_t next = first + 2;;) {
        const auto measured = q7::CommandLength(std::span<const Byte>(buffer).subspan(offset),
                                                m_link.deviceClass, q7::LengthRules::Module);
        if (measured.kind == q7::CommandLengthResult::Kind::Unhandled)
            return;
        if (measured.kind == q7::CommandLengthResult::Kind::Ok) {
            ByteString reply;
            ++m_objectDepth;
            Handle(std::span<const Byte>(buffer).subspan(offset, measured.length), reply);
            --m_objectDepth;
            return;
        }
        // A length still open after this many bytes is not a stored command.
        if (buffer.size() - offset > (1u << 20) || measured.length > (1u << 20))
            return;
        if ((m_stop && m_stop()) || !append(next++))
            return;
    }
}

q7::Status ModuleScreen::WriteScreen(const std::string& path) const {
    if (!HasPanel())
        return q7::Fail("this model has no panel");
    return q7::WriteBmpFile(path, m_panel);
}

} // namespace q7emu
