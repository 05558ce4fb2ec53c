/*
 * Decodes one command at a time and draws its effect on the shared panel, making up replies when
 * no module is attached. Simulate first handles four opcodes that act whatever the main switch
 * says, then the rest only while that switch is on. Each case reads its parameters through the
 * cursor into locals, checks Overrun, and only then touches the panel. Card, image, glyph and
 * sound commands go to helpers that take over the same cursor. At the end, orientation changes
 * turn the raster and update the link state together, so that panel and link agree on the size.
 */
#include "sim/CommandSimulator.h"

#include "link/Coordinates.h"
#include "sim/Raster.h"
#include "sim/Sound.h"
#include "sim/TextRender.h"

#include <cstdio>
#include <string>
#include <vector>

namespace q7 {

namespace {

// Version writes its labels in white and the values beside them in green.
constexpr PcColor kWhite{255, 255, 255};
constexpr PcColor kGreen{0, 128, 0};

// Takes two bytes from the cursor. Callers store every read in a local before drawing, because C++
// does not fix the order in which call arguments are evaluated and the cursor moves with each
// read.
PcColor ReadColour(ParamCursor& c) {
    return Rgb565ToColor(static_cast<Rgb565>(c.ReadWord()));
}

// Corners of a polygon, each x then y, bytes or words by device class.
std::vector<Point> ReadPoints(ParamCursor& c, int cls, int count) {
    // A count of zero or less gives an empty list, so callers that use the first point must check
    // for that.
    std::vector<Point> points(static_cast<std::size_t>(count > 0 ? count : 0));
    for (Point& p : points) {
        p.x = c.ReadX(cls);
        p.y = c.ReadY(cls);
    }
    return points;
}

// At least two digits, padded with a zero: 5 gives "05" and 0x13 gives "13". Version relies on the
// second character being there.
std::string Hex2(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%2.2x", static_cast<unsigned>(value));
    return text;
}

} // namespace

// Only references are kept, so the panel, ROM, link, settings and host must outlive the simulator.
CommandSimulator::CommandSimulator(DisplayState display, SimHost& host)
    : m_panel(display.panel), m_rom(display.rom), m_link(display.link),
      m_settings(display.settings), m_host(host) {}

// NOLINTNEXTLINE(readability-function-size): one case per opcode
std::optional<ByteString> CommandSimulator::Simulate(std::span<const Byte> command,
                                                     ParamCursor& c) {
    // The opcode is read from command[0] next, which needs at least one byte.
    if (command.empty())
        return std::nullopt;
    const Byte opcode = command[0];
    const int cls = Cls();

    // These four act whatever the main switch says.
    switch (opcode) {
    // The font is kept for later "T" and "t" commands, which carry none of their own; "S", "s" and
    // "b" bring theirs. No pixel changes, so there is no Notify.
    case 'F': {
        const int font = c.ReadByte();
        if (!c.Overrun())
            m_panel.fontIndex = font;
        return std::nullopt;
    }
    // Only mode 1 turns opaque text on; every other value turns it off.
    case 'O': {
        const int mode = c.ReadByte();
        if (!c.Overrun())
            m_panel.opaqueText = mode == 1;
        return std::nullopt;
    }
    // Style 0 is the solid pen and any other value the outline pen. "C", "e", "G" and "r" look at
    // it when they draw.
    case 'p': {
        const int style = c.ReadByte();
        if (!c.Overrun())
            m_panel.solidPen = style == 0;
        return std::nullopt;
    }
    // Returns before the common Notify at the end, so it has to notify the panel itself.
    case 'P': {
        const int x = c.ReadX(cls);
        const int y = c.ReadY(cls);
        const PcColor colour = ReadColour(c);
        if (c.Overrun())
            return std::nullopt;
        PutPixel(m_panel, x, y, colour);
        m_panel.Notify();
        return std::nullopt;
    }
    default:
        break;
    }

    if (!Main())
        return std::nullopt; // nothing drawn, nothing made up

    // A case that breaks has drawn something and shares the one Notify after the switch. A case
    // that returns has drawn nothing, or has left the notifying to its helper or done it itself.
    switch (opcode) {
    case '@':
        SimulateCardCommand(command, c);
        return std::nullopt;
    case 'A':
        AddBitmappedChar(c);
        return std::nullopt;
    case 'B': {
        const PcColor colour = ReadColour(c);
        if (c.Overrun())
            return std::nullopt;
        // Repaints by colour, so a figure drawn in exactly the old background colour changes along
        // with it. backColour may be replaced only after the loop, which compares against the old
        // value.
        for (PcColor& p : m_panel.MutablePixels())
            if (p == m_panel.backColour)
                p = colour;
        m_panel.backColour = colour;
        break;
    }
    case 'b': {
        const int state = c.ReadByte();
        const int x = c.ReadX(cls);
        const int y = c.ReadY(cls);
        const PcColor buttonColour = ReadColour(c);
        const int font = c.ReadByte();
        const PcColor textColour = ReadColour(c);
        const int mx = c.ReadByte();
        const int my = c.ReadByte();
        const std::string text = c.ReadText();
        if (c.Overrun())
            return std::nullopt;
        DrawTextButton(m_panel, m_rom, state != 0, x, y, buttonColour, font, textColour, mx, my,
                       text);
        break;
    }
    case 'C': {
        const int x = c.ReadX(cls);
        const int y = c.ReadY(cls);
        // The radius is read as a y quantity: on class 2, x takes two bytes while y and r take one
        // each. With x=64, y=64 and r=20 the circle's box runs from 44 to 84 both ways.
        const int r = c.ReadY(cls);
        const PcColor colour = ReadColour(c);
        if (c.Overrun())
            return std::nullopt;
        if (m_panel.solidPen)
            DrawEllipse(m_panel, x - r, y - r, x + r, y + r, colour, colour);
        else
            DrawEllipseOutline(m_panel, x - r, y - r, x + r, y + r, colour);
        break;
    }
    // Widths and heights follow the x and y rules too, so after the opcode there are 6 bytes on
    // class 0, 12 on class 1 and 9 on class 2.
    case 'c': {
        const int xs = c.ReadX(cls);
        const int ys = c.ReadY(cls);
        const int xd = c.ReadX(cls);
        const int yd = c.ReadY(cls);
        const int w = c.ReadX(cls);
        const int h = c.ReadY(cls);
        if (c.Overrun())
            return std::nullopt;
        CopyBlock(m_panel, xs, ys, xd, yd, w, h);
        break;
    }
    case 'D': {
        // The size byte is in the command only on classes with glyph groups. Reading it on other
        // classes would shift every later field by one byte; AddBitmappedChar keeps the same rule.
        const int size = HasGlyphGroups(cls) ? c.ReadByte() : 0;
        const int character = c.ReadByte();
        const int x = c.ReadX(cls);
        const int y = c.ReadY(cls);
        const PcColor colour = ReadColour(c);
        if (c.Overrun())
            return std::nullopt;
        DrawBitmappedChar(m_panel, size, character, x, y, colour);
        break;
    }
    case 'e': {
        const int x = c.ReadX(cls);
        const int y = c.ReadY(cls);
        const int rx = c.ReadX(cls);
        const int ry = c.ReadY(cls);
        const PcColor colour = ReadColour(c);
        if (c.Overrun())
            return std::nullopt;
        // Both pen styles go through DrawEllipse and differ only in the last colour, whereas "C"
        // switches to DrawEllipseOutline.
        DrawEllipse(m_panel, x - rx, y - ry, x + rx, y + ry, colour,
                    m_panel.solidPen ? colour : m_panel.backColour);
        break;
    }
    case 'E':
        m_panel.FillAll(m_panel.backColour);
        break;
    case 'G': {
        std::vector<Point> v = ReadPoints(c, cls, 3);
        const PcColor colour = ReadColour(c);
        if (c.Overrun())
            return std::nullopt;
        if (m_panel.solidPen) {
            FillPolygon(m_panel, v, colour);
        } else {
            // Repeating the first corner closes the outline: three corners become four points and
            // so three sides.
            v.push_back(v[0]);
            DrawPolyline(m_panel, v, colour);
        }
        break;
    }
    case 'g': {
        const int n = c.ReadByte();
        std::vector<Point> v = ReadPoints(c, cls, n);
        const PcColor colour = ReadColour(c);
        // A count of 0 must stop here, since v[0] is used to close the polygon. The pen style
        // plays no part: this polygon is drawn as an outline either way.
        if (c.Overrun() || v.empty())
            return std::nullopt;
        v.push_back(v[0]);
        DrawPolyline(m_panel, v, colour);
        break;
    }
    case 'I':
        Image(c);
        return std::nullopt;
    case 'L':
    case 'r': {
        // A line and a box share their parameters: two corners, then the colour.
        const int x1 = c.ReadX(cls);
        const int y1 = c.ReadY(cls);
        const int x2 = c.ReadX(cls);
        const int y2 = c.ReadY(cls);
        const PcColor colour = ReadColour(c);
        if (c.Overrun())
            return std::nullopt;
        if (opcode == 'L')
            DrawLine(m_panel, x1, y1, x2, y2, colour);
        else if (m_panel.solidPen)
            FillBox(m_panel, x1, y1, x2, y2, colour);
        else
            FrameBox(m_panel, x1, y1, x2, y2, colour);
        break;
    }
    case 'N':
    case 'n':
        Sound(opcode, c);
        return std::nullopt;
    case 'R': {
        const int x = c.ReadX(cls);
        const int y = c.ReadY(cls);
        // With a module attached, the answer is left to the module. Nothing is drawn in any case,
        // so the panel is not notified.
        if (m_link.deviceConnected || c.Overrun())
            return std::nullopt;
        // The reply is the pixel as a 16-bit colour, high byte first: pure red is 0xF800 and is
        // returned as F8 00.
        const Rgb565 v = ColorToRgb565(GetPixel(m_panel, x, y));
        return ByteString{static_cast<Byte>(v >> 8), static_cast<Byte>(v & 0xFF)};
    }
    case 'S': {
        const int x = c.ReadX(cls);
        const int y = c.ReadY(cls);
        const int font = c.ReadByte();
        const PcColor colour = ReadColour(c);
        const int mx = c.ReadByte();
        const int my = c.ReadByte();
        const std::string text = c.ReadText();
        if (c.Overrun())
            return std::nullopt;
        DrawUnformattedString(m_panel, m_rom, x, y, font, colour, mx, my, text, m_panel.opaqueText);
        break;
    }
    // Column and row are single bytes on every class, unlike the pixel coordinates of "S", whose
    // widths depend on the class.
    case 's': {
        const int column = c.ReadByte();
        const int row = c.ReadByte();
        const int font = c.ReadByte();
        const PcColor colour = ReadColour(c);
        const std::string text = c.ReadText();
        if (c.Overrun())
            return std::nullopt;
        DrawFormattedString(m_panel, m_rom, column, row, font, colour, text, m_panel.opaqueText);
        break;
    }
    case 'T': {
        const int ch = c.ReadByte();
        const int column = c.ReadByte();
        const int row = c.ReadByte();
        const PcColor colour = ReadColour(c);
        if (c.Overrun())
            return std::nullopt;
        DrawFormattedChar(m_panel, m_rom, ch, column, row, colour, m_panel.fontIndex,
                          m_panel.opaqueText);
        break;
    }
    case 't': {
        const int ch = c.ReadByte();
        const int x = c.ReadX(cls);
        const int y = c.ReadY(cls);
        const PcColor colour = ReadColour(c);
        const int mx = c.ReadByte();
        const int my = c.ReadByte();
        if (c.Overrun())
            return std::nullopt;
        DrawUnformattedChar(m_panel, m_rom, ch, x, y, colour, mx, my, m_panel.fontIndex,
                            m_panel.opaqueText);
        break;
    }
    case 'V': {
        // The version screen is drawn even with a module attached; only the made-up reply is
        // dropped then.
        ByteString reply = Version();
        m_panel.Notify();
        if (m_link.deviceConnected)
            return std::nullopt;
        return reply;
    }
    default:
        return std::nullopt;
    }
    m_panel.Notify();
    return std::nullopt;
}

// The sub-opcode is looked up in the command itself rather than read through the cursor, so the
// cursor still stands on it when cardSimulation takes over.
void CommandSimulator::SimulateCardCommand(std::span<const Byte> command, ParamCursor& cursor) {
    if (command.size() < 2)
        return;
    const SimSettings& s = m_settings;
    bool on = false;
    switch (command[1]) {
    case 'I':
        on = s.simCopyMcToScreen;
        break;
    case 'O':
        on = s.simDisplayObject;
        break;
    case 'M':
    case 'V':
        on = s.simVideo;
        break;
    default:
        return;
    }
    // Calling an empty std::function would throw, so a missing handler is treated like a
    // switched-off setting.
    if (!on || !cardSimulation)
        return;
    cardSimulation(command, cursor, m_host);
    m_panel.Notify();
}

// Stores a user character for "D" to draw later. Only a table changes and no pixel, so the panel
// is not notified.
void CommandSimulator::AddBitmappedChar(ParamCursor& c) {
    const int cls = Cls();
    const int size = HasGlyphGroups(cls) ? c.ReadByte() : 0;
    // Keeps the low five bits, so 0x25 means character 5. The larger sizes have fewer slots, which
    // is why the capacity check further down is still needed.
    const int number = c.ReadByte() & 0x1F;
    Byte* table = nullptr;
    int bytes = 0;
    switch (size) {
    case 0:
        table = m_panel.userChars8.data();
        bytes = 8;
        break;
    case 1:
        table = m_panel.userChars16.data();
        bytes = 32;
        break;
    case 2:
        table = m_panel.userChars32.data();
        bytes = 128;
        break;
    default:
        return; // no data bytes belong to an unknown size
    }
    // Collected here first, so that a command cut short leaves the old character whole. 128 bytes
    // is the largest size, that of group 2.
    Byte data[128];
    for (int i = 0; i < bytes; ++i)
        data[i] = c.ReadByte();
    if (c.Overrun())
        return;
    // The tables hold 32, 16 and 4 characters; a number beyond them stores nothing.
    const int capacity = size == 0 ? 32 : (size == 1 ? 16 : 4);
    // Checked after the data bytes are read, so the cursor ends behind the whole command even when
    // nothing is stored.
    if (number >= capacity)
        return;
    // Characters lie one after another: number 3 of size 1 fills bytes 96 to 127 of its table.
    std::copy(data, data + bytes, table + number * bytes);
}

void CommandSimulator::Image(ParamCursor& c) {
    const int cls = Cls();
    const int x = c.ReadX(cls);
    const int y = c.ReadY(cls);
    const int w = c.ReadX(cls);
    const int h = c.ReadY(cls);
    c.ReadByte(); // colour mode: every pixel is a two-byte colour whatever it says
    if (c.Overrun())
        return;
    // Two bytes for each pixel, so a 10 by 4 picture needs 80. The factors are widened first so
    // that the product is not formed in int.
    const std::size_t needed = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 2;
    // A picture with too few pixel bytes is dropped as a whole rather than drawn in part.
    if (c.Remaining() < needed)
        return;
    const Byte* from = c.Take(needed).data();
    const auto colourAt = [](const Byte* p) {
        return Rgb565ToColor(static_cast<Rgb565>(p[0] << 8 | p[1]));
    };
    // Touching the far edge still counts as inside: x=100 with w=28 fits a panel 128 wide.
    if (x + w <= m_panel.Width() && y + h <= m_panel.Height()) {
        // Inside the panel (x and y are never negative): whole rows, no clipping.
        PcColor* pixels = m_panel.MutablePixels().data();
        for (int r = 0; r < h; ++r) {
            PcColor* row = pixels + static_cast<std::size_t>(y + r) * m_panel.Width() + x;
            for (int col = 0; col < w; ++col, from += 2)
                row[col] = colourAt(from);
        }
    } else {
        // The source pointer advances for pixels outside the panel as well; otherwise each later
        // row would start at the wrong colour.
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col, from += 2)
                PutPixel(m_panel, x + col, y + r, colourAt(from));
    }
    m_panel.Notify();
}

// "N" holds one note and "n" a count byte followed by that many. Each note is two words, the note
// and its milliseconds, so a count of 3 is followed by 12 bytes.
void CommandSimulator::Sound(Byte opcode, ParamCursor& c) {
    if (m_link.deviceConnected)
        return; // the module plays it
    m_host.ProcessEvents();
    std::vector<std::pair<int, int>> notes;
    if (opcode == 'N') {
        const int note = c.ReadWord();
        const int ms = c.ReadWord();
        notes.emplace_back(note, ms);
    } else {
        const int count = c.ReadByte();
        for (int i = 0; i < count; ++i) {
            const int note = c.ReadWord();
            const int ms = c.ReadWord();
            notes.emplace_back(note, ms);
        }
    }
    // The whole list is read before the first tone, so a list that was cut short stays silent
    // instead of playing its beginning.
    if (c.Overrun())
        return;
    for (const auto& [note, ms] : notes)
        playnote(m_host.Tone(), note, ms);
}

// Clears the panel to the background colour, draws the version screen and returns the five reply
// bytes. The caller notifies the panel and decides whether the reply is used.
ByteString CommandSimulator::Version() {
    m_panel.FillAll(m_panel.backColour);
    const LinkState& link = m_link;
    const int font = link.horizontalResolution <= 126 ? 0 : 2;
    const std::string firmware = Hex2(link.firmwareRevision);
    DrawCellText(m_panel, m_rom, "Device:", 0, 0, kWhite, font);
    // Values start in the column after their label: 7 for the seven characters of "Device:", 14
    // for "Hardware Rev: " and 10 for "Vulk Rev: ".
    DrawCellText(m_panel, m_rom, m_rom.deviceText, 7, 0, kGreen, font);
    DrawCellText(m_panel, m_rom, "X-Res: ", 0, 1, kWhite, font);
    DrawCellText(m_panel, m_rom, m_rom.xResText, 7, 1, kGreen, font);
    DrawCellText(m_panel, m_rom, "Y-Res: ", 0, 2, kWhite, font);
    DrawCellText(m_panel, m_rom, m_rom.yResText, 7, 2, kGreen, font);
    DrawCellText(m_panel, m_rom, "Hardware Rev: ", 0, 4, kWhite, font);
    DrawCellText(m_panel, m_rom, Hex2(link.hardwareRevision), 14, 4, kGreen, font);
    DrawCellText(m_panel, m_rom, "Software Rev: ", 0, 5, kWhite, font);
    DrawCellText(m_panel, m_rom, firmware, 14, 5, kGreen, font);
    DrawCellText(m_panel, m_rom, "Vulk Rev: ", 0, 7, kWhite, font);
    // Shows the second hex digit of the firmware revision: for 0x13 the line above reads "13" and
    // this one "3".
    DrawCellText(m_panel, m_rom, firmware.substr(1, 1), 10, 7, kGreen, font);
    return {static_cast<Byte>(m_rom.deviceType & 0xFF), 0x00, 0x00, m_rom.hResCode, m_rom.vResCode};
}

// The numbers go up by one per anticlockwise quarter turn, so the difference of two of them is the
// turn to make. 0 is kept for codes that have no turn.
int OrientationNumber(int code) {
    switch (code) {
    case OrientationPortrait:
        return 1;
    case OrientationLandscape:
        return 2;
    case OrientationPortraitR:
        return 3;
    case OrientationLandscapeR:
        return 4;
    default:
        return 0;
    }
}

// Builds the turned picture in a second buffer, because writing in place would overwrite pixels
// not yet moved. src refers to the panel's own pixels, so it must not be used after Assign.
void TurnRaster(SimPanel& panel, int quarterTurns) {
    const int w = panel.Width();
    const int h = panel.Height();
    const std::vector<PcColor>& src = panel.Pixels();
    std::vector<PcColor> out(src.size());
    auto at = [](int x, int y, int width) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    };
    // Moves every pixel to where `landing` puts it in a raster outWidth x outHeight.
    auto turn = [&](int outWidth, int outHeight, auto landing) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Point to = landing(x, y);
                out[at(to.x, to.y, outWidth)] = src[at(x, y, w)];
            }
        panel.Assign(outWidth, outHeight, std::move(out));
    };
    switch (quarterTurns) {
    case 1:
    case -3: // anticlockwise: H wide, W high
        // In a raster 3 wide and 2 high, the top right pixel (2,0) lands at (0,0) and the top left
        // one at (0,2).
        turn(h, w, [&](int x, int y) { return Point{y, w - 1 - x}; });
        break;
    case 3:
    case -1: // clockwise: H wide, W high
        // In the same 3 by 2 raster, the top left pixel (0,0) lands at (1,0), the top right corner
        // of the result.
        turn(h, w, [&](int x, int y) { return Point{h - 1 - y, x}; });
        break;
    case 2:
    case -2:
        turn(w, h, [&](int x, int y) { return Point{w - 1 - x, h - 1 - y}; });
        break;
    default:
        break;
    }
}

// The old orientation must be read before the link is given the new one, as the turn is their
// difference: from 247 to 250 is 1 - 4 = -3, one anticlockwise quarter turn. Choosing the current
// orientation again turns nothing but still notifies.
void CommandSimulator::ChangeOrientation(int newCode) {
    const int newNumber = OrientationNumber(newCode);
    if (newNumber == 0)
        return;
    LinkState& link = m_link;
    int oldNumber = OrientationNumber(link.orientation);
    if (oldNumber == 0) {
        // A code no turn belongs to (a large ROM image may start in one): take the turn
        // the raster's own shape shows, so that raster and panel size keep agreeing.
        const bool landscape = m_panel.Width() != m_panel.Height() &&
                               m_panel.Width() == link.verticalResolution &&
                               m_panel.Height() == link.horizontalResolution;
        oldNumber = landscape ? 2 : 1;
    }
    link.orientation = newCode;
    TurnRaster(m_panel, newNumber - oldNumber);
    ApplyOrientation(link);
    m_panel.Notify();
    // Called last, when raster and link already show the new orientation.
    if (orientationChanged)
        orientationChanged();
}

} // namespace q7
