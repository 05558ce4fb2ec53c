/*
 * Sends raw command bytes through the engine to an attached simulator and checks what comes out:
 * panel pixels, made-up replies, log lines and tones. SimWorld wires the engine, ROM image, panel
 * and fake host together; its Send keeps the latest transaction, while pixels, pen, font and
 * background stay on the panel from one command to the next. Most tests therefore set a state,
 * send a few commands in order and compare the panel as rows of letters. Others change the link or
 * the settings in between, because these decide whether a command is simulated at all.
 * Orientation, sound and the card hook are tested on the same fixture.
 */
#include "sim/CommandSimulator.h"
#include "PanelText.h"
#include "RomFixture.h"
#include "q7test/FakeSimHost.h"
#include "q7test/Fakes.h"
#include "sim/Sound.h"

#include <gtest/gtest.h>

using namespace q7;
using namespace simtest;

namespace {

constexpr PcColor kWhite565{248, 252, 248}; // device white 0xFFFF on the panel

RomImage FontRom(int deviceType = 0, int hRes = 0x28, int vRes = 0x28) {
    RomRecipe s;
    s.fonts.push_back(TinyFont());
    s.deviceType = deviceType;
    s.hResCode = hRes;
    s.vResCode = vRes;
    const RomParse r = ParseRomImage(SmallRom(s));
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(r.ok);
    return r.image;
}

// No Display mode: no port, no device, simulation on.
struct SimWorld {
    // The order of the members is the order of construction: host needs w, tone refers into host,
    // and sim takes w, rom, panel and host. Moving sim up would hand it objects that do not exist
    // yet.
    q7test::FakeWorld w;
    RomImage rom = FontRom();
    SimPanel panel;
    q7test::FakeSimHost host{w};
    RecordingTone& tone = host.tone;
    CommandSimulator sim{DisplayState{panel, rom, w.engine.Link(), w.engine.Settings()}, host};
    Transaction last;
    int notifications = 0;

    // The engine keeps a pointer to sim and the panel's callback captures this, so a SimWorld has
    // to stay where it was built.
    explicit SimWorld(int width = 8, int height = 8, int deviceClass = 0) {
        w.engine.AttachSimulator(&sim);
        w.engine.Link().deviceClass = deviceClass;
        w.engine.Link().horizontalResolution = width;
        w.engine.Link().verticalResolution = height;
        w.engine.Link().width = width;
        w.engine.Link().height = height;
        panel.SetSize(width, height);
        // Hooked up after SetSize, so sizing the panel is not counted and a test sees just the
        // changes its commands cause.
        panel.changed = [this] { ++notifications; };
    }
    void Send(const ByteString& command) {
        // last is replaced by each command, so an empty reply afterwards belongs to this command
        // and not to an earlier one.
        last = w.engine.sendcmd(command, SendOptions{}, w.log.Sink());
    }
};

// Each int becomes one byte and loses anything above 255, so a word has to be given as two values:
// 500 is 0x01, 0xF4.
ByteString Cmd(char opcode, std::initializer_list<int> params) {
    ByteString c{static_cast<Byte>(opcode)};
    for (int p : params)
        c.push_back(static_cast<Byte>(p));
    return c;
}

} // namespace

TEST(CommandSimulator, BackgroundChangeRecoloursInkOfTheOldBackground) {
    SimWorld s;
    s.panel.FillAll(kInk);
    // The line runs from x = 0 up to but not including x = 4, and its colour 0x0000 equals the
    // background still in force. The new background therefore turns just these four pixels red and
    // leaves the ink around them.
    s.Send(Cmd('L', {0, 1, 4, 1, 0x00, 0x00})); // a black line on white
    s.Send(Cmd('B', {0xF8, 0x00}));
    EXPECT_EQ(Rows(s.panel)[0], "########");
    EXPECT_EQ(Rows(s.panel)[1], "rrrr####");
    EXPECT_EQ(s.panel.backColour, kRed);
    // Erase uses the background set by the B command, so the remaining ink goes too.
    s.Send(Cmd('E', {}));
    EXPECT_EQ(Rows(s.panel)[0], "rrrrrrrr");
    EXPECT_EQ(s.w.log.lines.back(), "Erase Screen 0.000 [45] <No Display>");
}

// expected holds one string per panel row, one letter per pixel.
struct PenCase {
    const char* name;
    int style;
    ByteString command;
    std::vector<std::string> expected;
};

class PenStyle : public ::testing::TestWithParam<PenCase> {};

TEST_P(PenStyle, DecidesWhatClosedShapesFill) {
    SimWorld s;
    // Blue is neither the pen colour nor the background, so a pixel left alone can be told from
    // one filled with the background.
    s.panel.FillAll(kBlue);
    // The pen style is state on the panel and must be sent before the shape it applies to.
    s.Send(Cmd('p', {GetParam().style}));
    s.Send(GetParam().command);
    EXPECT_EQ(Rows(s.panel), GetParam().expected);
}

// Right and bottom edges are left out: the rectangle 1,1 to 4,3 covers columns 1 to 3 and rows 1
// and 2, and a radius of 3 around 4,4 covers 1 to 6. With the empty pen the ellipse paints its
// inside with the background (.), while the circle leaves the blue. The polygon has the same
// corners as the triangle and, even with the solid pen, gives the same rows as the empty triangle.
// A question mark is a colour without a letter, here 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, PenStyle,
    ::testing::Values(PenCase{"SolidRectangleFillsTheHalfOpenBox",
                              0,
                              Cmd('r', {1, 1, 4, 3, 0xFF, 0xFF}),
                              {"bbbbbbbb", "b???bbbb", "b???bbbb", "bbbbbbbb", "bbbbbbbb",
                               "bbbbbbbb", "bbbbbbbb", "bbbbbbbb"}},
                      PenCase{"EmptyRectangleDrawsItsBorder",
                              1,
                              Cmd('r', {0, 0, 5, 4, 0xF8, 0x00}),
                              {"rrrrrbbb", "rbbbrbbb", "rbbbrbbb", "rrrrrbbb", "bbbbbbbb",
                               "bbbbbbbb", "bbbbbbbb", "bbbbbbbb"}},
                      PenCase{"EmptyEllipseFillsWithTheBackground",
                              1,
                              Cmd('e', {4, 4, 3, 3, 0xF8, 0x00}),
                              {"bbbbbbbb", "bbrrrrbb", "br....rb", "br....rb", "br....rb",
                               "br....rb", "bbrrrrbb", "bbbbbbbb"}},
                      PenCase{"EmptyCircleLeavesTheInside",
                              1,
                              Cmd('C', {4, 4, 3, 0xF8, 0x00}),
                              {"bbbbbbbb", "bbrrrrbb", "brbbbbrb", "brbbbbrb", "brbbbbrb",
                               "brbbbbrb", "bbrrrrbb", "bbbbbbbb"}},
                      PenCase{"SolidCircleIsFilled",
                              0,
                              Cmd('C', {4, 4, 3, 0xF8, 0x00}),
                              {"bbbbbbbb", "bbrrrrbb", "brrrrrrb", "brrrrrrb", "brrrrrrb",
                               "brrrrrrb", "bbrrrrbb", "bbbbbbbb"}},
                      PenCase{"PolygonIsNeverFilled",
                              0,
                              Cmd('g', {3, 0, 0, 6, 0, 0, 6, 0xF8, 0x00}),
                              {"rrrrrrrb", "rbbbbrbb", "rbbbrbbb", "rbbrbbbb", "rbrbbbbb",
                               "rrbbbbbb", "rbbbbbbb", "bbbbbbbb"}},
                      PenCase{"SolidTriangleIsFilled",
                              0,
                              Cmd('G', {0, 0, 6, 0, 0, 6, 0xF8, 0x00}),
                              {"rrrrrrrb", "rrrrrrbb", "rrrrrbbb", "rrrrbbbb", "rrrbbbbb",
                               "rrbbbbbb", "rbbbbbbb", "bbbbbbbb"}},
                      PenCase{"EmptyTriangleIsOutlined",
                              1,
                              Cmd('G', {0, 0, 6, 0, 0, 6, 0xF8, 0x00}),
                              {"rrrrrrrb", "rbbbbrbb", "rbbbrbbb", "rbbrbbbb", "rbrbbbbb",
                               "rrbbbbbb", "rbbbbbbb", "bbbbbbbb"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandSimulator, ReadPixelAndVersionMakeUpRepliesWithNoDevice) {
    SimWorld s;
    // The colour goes from a 16-bit word to a panel colour and back; 0xF800 has to survive both
    // ways.
    s.Send(Cmd('P', {3, 2, 0xF8, 0x00}));
    s.Send(Cmd('R', {3, 2}));
    EXPECT_EQ(s.last.reply, (ByteString{0xF8, 0x00}));
    EXPECT_EQ(s.w.log.lines.back(), "Read Pixel 0.000 [52 03 02] <No Display>");

    s.w.engine.Link().firmwareRevision = 0x11;
    s.Send(Cmd('V', {0}));
    // 0x28, 0x28 are the resolution codes FontRom puts into the ROM. The revision 0x11 set on the
    // link does not appear in the reply.
    EXPECT_EQ(s.last.reply, (ByteString{0x00, 0x00, 0x00, 0x28, 0x28}));

    // With a module attached the module answers; the simulation makes nothing up.
    s.w.engine.Link().deviceConnected = true;
    s.Send(Cmd('R', {3, 2}));
    EXPECT_TRUE(s.last.reply.empty());
    s.Send(Cmd('V', {0}));
    EXPECT_TRUE(s.last.reply.empty());
}

TEST(CommandSimulator, VersionScreenShowsTheRomTextsAndRevisions) {
    SimWorld s(40, 64);
    // Font 0 must cover the texts: a ROM whose one font has every code from ' '.
    RomRecipe recipe;
    FontSpec f;
    f.firstChar = ' ';
    // With cells of one pixel, each character is a single dot and the column of a pixel is the
    // index of the character in its line.
    f.cellWidth = 1;
    f.cellHeight = 1;
    for (int c = ' '; c <= 'z'; ++c) {
        f.widths.push_back(1);
        f.rows.push_back({"#"});
    }
    recipe.fonts.push_back(f);
    recipe.deviceText = "DEV";
    // Replacing the image after construction works because the simulator refers to this member.
    s.rom = ParseRomImage(SmallRom(recipe)).image;
    s.w.engine.Link().hardwareRevision = 0;
    s.w.engine.Link().firmwareRevision = 0x11;
    s.panel.backColour = kBlue;
    s.Send(Cmd('V', {0}));
    const PcColor white{255, 255, 255};
    const PcColor green{0, 128, 0};
    // "Device:" takes columns 0 to 6 and "DEV" columns 7 to 9, so column 10 is background again.
    // The two colours separate labels from values.
    EXPECT_EQ(s.panel.At(0, 0), white) << "\"Device:\" at row 0";
    EXPECT_EQ(s.panel.At(7, 0), green) << "device text at column 7";
    EXPECT_EQ(s.panel.At(9, 0), green);
    EXPECT_EQ(s.panel.At(10, 0), kBlue);
    EXPECT_EQ(s.panel.At(14, 4), green) << "hardware revision \"00\"";
    EXPECT_EQ(s.panel.At(15, 5), green) << "software revision \"11\"";
    EXPECT_EQ(s.panel.At(10, 7), green) << "one digit";
    EXPECT_EQ(s.panel.At(11, 7), kBlue);
    EXPECT_EQ(s.panel.At(20, 30), kBlue) << "the whole panel filled with the background";
}

TEST(CommandSimulator, MainSwitchGatesAllButFontOpacityPenAndPixel) {
    SimWorld s;
    // Line and background must leave no trace while this is off; pixel, font, opacity and pen
    // still take effect, so row 1 shows the one red pixel.
    s.w.engine.Settings().simulate = false;
    s.Send(Cmd('L', {0, 0, 8, 0, 0xFF, 0xFF}));
    s.Send(Cmd('B', {0xF8, 0x00}));
    s.Send(Cmd('P', {1, 1, 0xF8, 0x00}));
    s.Send(Cmd('F', {1}));
    s.Send(Cmd('O', {1}));
    s.Send(Cmd('p', {1}));
    s.Send(Cmd('R', {1, 1}));
    EXPECT_TRUE(s.last.reply.empty()) << "no stale reply passes for the pixel";
    s.Send(Cmd('V', {0}));
    EXPECT_TRUE(s.last.reply.empty());
    EXPECT_EQ(Rows(s.panel)[0], "........");
    EXPECT_EQ(Rows(s.panel)[1], ".r......");
    EXPECT_EQ(s.panel.backColour, PcColor{});
    EXPECT_EQ(s.panel.fontIndex, 1);
    EXPECT_TRUE(s.panel.opaqueText);
    EXPECT_FALSE(s.panel.solidPen);

    // Opaque beforehand, so a false afterwards can come only from the command.
    s.panel.opaqueText = true;
    s.Send(Cmd('O', {2})); // only 1 means opaque
    EXPECT_FALSE(s.panel.opaqueText);

    // Opening a link puts font and pen back to their starting values, font 2 and the solid pen,
    // over the 1 and the empty pen sent above.
    s.sim.OnLinkOpened();
    EXPECT_EQ(s.panel.fontIndex, 2);
    EXPECT_TRUE(s.panel.solidPen);
}

TEST(CommandSimulator, UserDefinedCharactersByDeviceClass) {
    SimWorld s(32, 32, 1);
    // Opcode, size 1, character number, then 32 glyph bytes. Number 0x25 ends up in slot 5, at
    // offset 5 * 32 = 160.
    ByteString add{'A', 1, 0x25};
    for (int i = 0; i < 32; ++i)
        add.push_back(static_cast<Byte>(i + 1));
    s.Send(add);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(s.panel.userChars16[static_cast<std::size_t>(5 * 32 + i)], i + 1);

    // Class 0 has no size byte: always 8x8.
    SimWorld c0;
    // Character 3 starts at byte 3 * 8 = 24. The highest bit is the leftmost pixel: 0x80 in the
    // first row shows at column 0, 0x01 in the last row at column 7.
    c0.Send(Cmd('A', {3, 0x80, 0, 0, 0, 0, 0, 0, 0x01}));
    EXPECT_EQ(c0.panel.userChars8[3 * 8], 0x80);
    c0.panel.FillAll(kBlue);
    c0.panel.opaqueText = true;
    c0.Send(Cmd('D', {3, 0, 0, 0xF8, 0x00}));
    EXPECT_EQ(Rows(c0.panel)[0], "rbbbbbbb") << "clear bits never painted, even opaque";
    EXPECT_EQ(Rows(c0.panel)[7], "bbbbbbbr");

    // A number beyond the 16-character table stores nothing.
    SimWorld big(32, 32, 2);
    ByteString beyond{'A', 1, 20};
    // resize keeps the three bytes already there and adds 32 of glyph data. The command thus has
    // its full length, and it is the number 20 that makes it store nothing.
    beyond.resize(3 + 32, 0xAA);
    big.Send(beyond);
    for (Byte b : big.panel.userChars16)
        ASSERT_EQ(b, 0);
}

TEST(CommandSimulator, CoordinatesTakeTheWidthsTheBuildersWrite) {
    // Class 1: every coordinate a word.
    SimWorld c1(300, 4, 1);
    // 0x0100 to 0x0103 is x = 256 to 259, out of reach for a single byte; the end pixel 259 is not
    // drawn.
    c1.Send(Cmd('L', {0x01, 0x00, 0, 2, 0x01, 0x03, 0, 2, 0xF8, 0x00}));
    EXPECT_EQ(c1.panel.At(256, 2), kRed);
    EXPECT_EQ(c1.panel.At(258, 2), kRed);
    EXPECT_EQ(c1.panel.At(259, 2), PcColor{});

    // Class 2: x a word, y and the circle radius a byte.
    SimWorld c2(16, 16, 2);
    // x is 0x0008, y is 8 and the radius is 3. Pixel 8,12 lies four below the centre and must stay
    // clear.
    c2.Send(Cmd('C', {0, 8, 8, 3, 0xF8, 0x00}));
    EXPECT_EQ(c2.panel.At(8, 8), kRed);
    EXPECT_EQ(c2.panel.At(8, 12), PcColor{});
    // One notification for the whole circle, not one per pixel.
    EXPECT_EQ(c2.notifications, 1);
}

TEST(CommandSimulator, ImageCopyAndStringsDecodeTheirLayouts) {
    SimWorld s;
    // Position 0,0, size 2 by 1, the byte 0x10, then two bytes for each pixel, high byte first.
    s.Send(Cmd('I', {0, 0, 2, 1, 0x10, 0xF8, 0x00, 0x00, 0x1F}));
    EXPECT_EQ(Rows(s.panel)[0], "rb......");
    s.Send(Cmd('c', {0, 0, 4, 2, 2, 1})); // source, destination, then size
    EXPECT_EQ(Rows(s.panel)[2], "....rb..");

    SimWorld t(16, 8);
    // The flag byte 0x10 asks for proportional spacing. With it, A takes columns 0 to 2 and B
    // begins at 3 instead of at the next 5-wide cell.
    ByteString str{'S', 0, 0, 0x10, 0xFF, 0xFF, 1, 1, 'A', 'B', 0};
    t.Send(str);
    EXPECT_EQ(Rows(t.panel)[1], "?.??...?........") << "proportional: B three pixels after A";
    t.Send(Cmd('E', {}));
    t.Send(Cmd('F', {0}));
    // The top dot of A sits at column 2 of its cell: drawn at pixel x = 8 it shows at 10, and in
    // text column 1 below at 5 + 2 = 7.
    t.Send(Cmd('t', {'A', 8, 0, 0xF8, 0x00, 1, 1}));
    EXPECT_EQ(Rows(t.panel)[0], "..........r.....");
    t.Send(Cmd('T', {'A', 1, 0, 0x00, 0x1F}));
    EXPECT_EQ(t.panel.At(7, 0), kBlue) << "cell 1 of a 5-wide font starts at x = 5";
}

struct ShortCase {
    const char* name;
    ByteString command;
};

// Each case is a command cut short, whose opcode is known but whose parameters end too early.
class ShortCommand : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortCommand, ChangesNothing) {
    SimWorld s;
    // State is set directly on the panel and away from its defaults, so a change would show and
    // the log holds just the one command sent below.
    s.panel.FillAll(kBlue);
    s.panel.backColour = kBlue;
    s.panel.fontIndex = 0;
    const std::vector<std::string> before = Rows(s.panel);
    s.Send(GetParam().command);
    EXPECT_EQ(Rows(s.panel), before);
    EXPECT_EQ(s.panel.backColour, kBlue);
    EXPECT_EQ(s.panel.fontIndex, 0);
    EXPECT_TRUE(s.panel.solidPen);
    EXPECT_TRUE(s.tone.tones.empty());
    for (Byte b : s.panel.userChars8)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(s.w.log.lines.size(), 1u) << "the command is still logged";
}

// Counts and sizes inside the command promise more than follows. The polygon announces 7 vertices
// and has 2, the 2 by 2 image needs 8 pixel bytes and has 2, and the tune's 3 pairs need 12 bytes
// and get 4. HugeImageHeader would need 255 * 255 * 2 = 130050 bytes and has none. String and
// button lack the closing 0x00.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortCommand,
    ::testing::Values(ShortCase{"Line", Cmd('L', {0, 0, 7})},
                      ShortCase{"LineWithoutItsLastColourByte", Cmd('L', {0, 0, 7, 7, 0xF8})},
                      ShortCase{"Background", Cmd('B', {0xF8})},
                      ShortCase{"Pixel", Cmd('P', {1, 1})}, ShortCase{"Font", Cmd('F', {})},
                      ShortCase{"Pen", Cmd('p', {})},
                      ShortCase{"StringWithoutItsZero", Cmd('S', {0, 0, 0, 0xFF, 0xFF, 1, 1, 'A'})},
                      ShortCase{"PolygonWithTooFewVertices", Cmd('g', {7, 0, 0, 5, 5, 0xFF, 0xFF})},
                      ShortCase{"ImageWithTooFewPixels", Cmd('I', {0, 0, 2, 2, 0x10, 0xFF, 0xFF})},
                      ShortCase{"HugeImageHeader", Cmd('I', {0, 0, 255, 255, 0x10})},
                      ShortCase{"BitmapCharacterData", Cmd('A', {1, 1, 2, 3})},
                      ShortCase{"Button", Cmd('b', {1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 1, 1, 'x'})},
                      ShortCase{"Note", Cmd('N', {0, 22, 1})},
                      ShortCase{"TuneWithMissingPairs", Cmd('n', {3, 0, 22, 0, 100})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandSimulator, ShortReadPixelGivesNoReply) {
    SimWorld s;
    // The y byte is missing, so there is no position to answer for.
    s.Send(Cmd('R', {1}));
    EXPECT_TRUE(s.last.reply.empty());
}

TEST(Orientation, QuarterTurnsKeepEveryPixelAndSwapTheSize) {
    SimWorld s(3, 2);
    // The six colours differ by so little that 16-bit words would merge them; they are set and
    // read directly as panel colours.
    const PcColor a{1, 0, 0}, b{2, 0, 0}, c{3, 0, 0}, d{4, 0, 0}, e{5, 0, 0}, f{6, 0, 0};
    // a b c
    // d e f
    s.panel.SetPixel(0, 0, a);
    s.panel.SetPixel(1, 0, b);
    s.panel.SetPixel(2, 0, c);
    s.panel.SetPixel(0, 1, d);
    s.panel.SetPixel(1, 1, e);
    s.panel.SetPixel(2, 1, f);
    int refreshes = 0;
    s.sim.orientationChanged = [&] { ++refreshes; };
    LinkState& link = s.w.engine.Link();

    // A pixel x, y moves to y, 2 - x: a goes from 0,0 to 0,2 and f from 2,1 to 1,0. The link's
    // width and height have to follow the raster.
    s.sim.ChangeOrientation(OrientationLandscape); // anticlockwise
    ASSERT_EQ(s.panel.Width(), 2);
    ASSERT_EQ(s.panel.Height(), 3);
    EXPECT_EQ(link.orientation, OrientationLandscape);
    EXPECT_EQ(link.width, 2);
    EXPECT_EQ(link.height, 3);
    // c f / b e / a d
    EXPECT_EQ(s.panel.At(0, 0), c);
    EXPECT_EQ(s.panel.At(1, 0), f);
    EXPECT_EQ(s.panel.At(0, 2), a);
    EXPECT_EQ(s.panel.At(1, 2), d);

    s.sim.ChangeOrientation(OrientationPortrait); // clockwise back
    ASSERT_EQ(s.panel.Width(), 3);
    EXPECT_EQ(s.panel.At(0, 0), a);
    EXPECT_EQ(s.panel.At(2, 1), f);
    EXPECT_EQ(link.width, 3);

    // x, y becomes 2 - x, 1 - y, which exchanges a and f.
    s.sim.ChangeOrientation(OrientationPortraitR); // half turn, same size
    EXPECT_EQ(s.panel.Width(), 3);
    EXPECT_EQ(s.panel.At(0, 0), f);
    EXPECT_EQ(s.panel.At(2, 1), a);

    // The landscape picture is the same as when it was reached from portrait directly, so the
    // result does not depend on the way there.
    s.sim.ChangeOrientation(OrientationLandscape); // 3 -> 2: clockwise
    EXPECT_EQ(s.panel.Width(), 2);
    EXPECT_EQ(s.panel.At(0, 0), c);
    EXPECT_EQ(refreshes, 4);

    // From an orientation code a ROM may hold but no turn number belongs to, the raster's
    // shape tells the turn: the landscape-shaped raster turns back to portrait, and the
    // raster and the panel size agree.
    link.orientation = 0x42;
    s.sim.ChangeOrientation(OrientationPortrait);
    EXPECT_EQ(s.panel.Width(), 3);
    EXPECT_EQ(link.width, 3);
    EXPECT_EQ(s.panel.At(0, 0), a);
    EXPECT_EQ(link.orientation, OrientationPortrait);
    // The same unknown code with the raster now 3 by 2, so this time the shape has to lead to a
    // turn the other way.
    link.orientation = 0x42;
    s.sim.ChangeOrientation(OrientationLandscape);
    EXPECT_EQ(s.panel.Width(), 2);
    EXPECT_EQ(link.width, 2);
}

TEST(SimulatedSound, NotesAndTunesOnlyWithNoDeviceAndTheMainSwitchOn) {
    SimWorld s;
    // Frequency and duration are words: note 22 is 440 Hz and 0x01F4 is 500. The next command
    // gives 0x03E8 = 1000, beyond the note numbers and so taken as hertz.
    s.Send(Cmd('N', {0, 22, 0x01, 0xF4}));
    s.Send(Cmd('N', {0x03, 0xE8, 0, 10}));
    // A tune of zero pairs is complete and adds no tone.
    s.Send(Cmd('n', {0}));
    s.Send(Cmd('n', {3, 0, 13, 0, 250, 0, 0, 0, 100, 0xFF, 0xFF, 0, 50}));
    EXPECT_EQ(s.tone.tones, (std::vector<std::pair<int, int>>{
                                {440, 500}, {1000, 10}, {262, 250}, {0, 100}, {0, 50}}))
        << "note 0 and 65535 Hz are rests of their length";

    s.tone.tones.clear();
    s.w.engine.Settings().simulate = false;
    s.Send(Cmd('N', {0, 22, 0x01, 0xF4}));
    // The switch goes back on before a device is connected, so each of the two conditions is shown
    // to silence the sound by itself.
    s.w.engine.Settings().simulate = true;
    s.w.engine.Link().deviceConnected = true;
    s.Send(Cmd('N', {0, 22, 0x01, 0xF4}));
    s.Send(Cmd('n', {1, 0, 13, 0, 250}));
    EXPECT_TRUE(s.tone.tones.empty());
}

TEST(SimulatedSound, NoteTable) {
    // Numbers 1 to 84 are notes, larger ones are frequencies already, and 0 stays 0. Twelve notes
    // higher doubles the rounded value: 131, 262, 524, 1048 for 1, 13, 25, 37, and 247 * 64 =
    // 15808 for 84. Computing each note afresh would give other roundings, such as 523 for 25.
    const std::pair<int, int> cases[] = {{1, 131},  {12, 247},   {13, 262}, {22, 440},
                                         {25, 524}, {84, 15808}, {85, 85},  {1000, 1000},
                                         {0, 0},    {37, 1048}};
    for (const auto& [note, hz] : cases)
        EXPECT_EQ(NoteFrequency(note), hz) << note;
}

TEST(CardBackedSimulation, HookRunsOnlyWithItsSettingAndTheMainSwitch) {
    SimWorld s;
    std::vector<std::pair<Byte, std::size_t>> calls;
    // Records the sub-opcode and where the cursor stands. Position 1 means that the opcode has
    // been read and the hook itself reads the rest, sub-opcode first.
    s.sim.cardSimulation = [&](std::span<const Byte> command, ParamCursor& cursor, SimHost&) {
        calls.emplace_back(command[1], cursor.Position());
    };
    s.w.engine.Settings().simCopyMcToScreen = true;
    // The one setting left off, so the O command must be missing from the calls while I, V and M
    // arrive.
    s.w.engine.Settings().simDisplayObject = false;
    s.w.engine.Settings().simVideo = true;
    s.Send(ByteString{'@', 'I', 0, 0});
    s.Send(ByteString{'@', 'O', 0, 0, 0, 0});
    s.Send(ByteString{'@', 'V', 0});
    s.Send(ByteString{'@', 'M', 0});
    s.w.engine.Settings().simulate = false;
    s.Send(ByteString{'@', 'I', 0, 0});
    EXPECT_EQ(calls, (std::vector<std::pair<Byte, std::size_t>>{{'I', 1}, {'V', 1}, {'M', 1}}))
        << "the cursor still stands on the sub-opcode";
}
