#include "ModuleScreen.h"
#include "ModuleModel.h"

#include "q7test/ByteLists.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using q7test::B;

using q7::Byte;
using q7::ByteString;
using q7emu::FindProfile;
using q7emu::ModuleModel;
using q7emu::ModuleScreen;

// A model whose commands are drawn on its screen; no ROM, so only shapes are drawn.
struct DrawingModule {
    explicit DrawingModule(const char* name)
        : model(*FindProfile(name)), screen(*FindProfile(name), "") {
        screen.SetCard({[this](std::uint32_t sector) { return model.CardRead(sector); },
                        [this](std::uint32_t sector, const ModuleScreen::Sector& data) {
                            return model.CardWrite(sector, data);
                        }});
        model.SetCommandHook([this](std::span<const Byte> command, ByteString& reply) {
            screen.Handle(command, reply);
        });
    }
    std::vector<ByteString> Send(const ByteString& bytes) {
        std::vector<ByteString> replies;
        for (auto& unit : model.Receive(bytes))
            replies.push_back(unit.reply);
        return replies;
    }
    ModuleModel model;
    ModuleScreen screen;
};

TEST(ModuleScreen, DrawsAndReadsPixelsBack) {
    DrawingModule module("dv-128-k1");
    ASSERT_TRUE(module.screen.HasPanel());
    EXPECT_EQ(module.screen.Panel().Width(), 128);
    EXPECT_FALSE(module.screen.RomProblem().empty()); // no ROM given

    // A red box from (10,10) to (20,20), then the pixel inside and one outside it.
    const auto replies =
        module.Send(B({'r', 10, 10, 20, 20, 0xF8, 0x00, 'R', 15, 15, 'R', 30, 30}));
    EXPECT_EQ(replies, (std::vector<ByteString>{{0x06}, {0xF8, 0x00}, {0x00, 0x00}}));
}

TEST(ModuleScreen, TwoByteCoordinatesAndOrientationOnClass1) {
    DrawingModule module("vireon-240x320");
    EXPECT_EQ(module.screen.Panel().Width(), 240);
    EXPECT_EQ(module.screen.Panel().Height(), 320);
    auto replies = module.Send(B({'P', 0, 200, 1, 0x2C, 0x07, 0xE0, 'R', 0, 200, 1, 0x2C}));
    EXPECT_EQ(replies.back(), B({0x07, 0xE0}));

    // Landscape: the raster turns with the panel, so the pixel moves with it.
    module.Send(B({'Y', 4, 1}));
    EXPECT_EQ(module.screen.Panel().Width(), 320);
    EXPECT_EQ(module.screen.Panel().Height(), 240);
    replies = module.Send(B({'R', 0, 200, 1, 0x2C}));
    EXPECT_EQ(replies.back(), B({0x00, 0x00}));
}

q7::Rgb565 PixelAt(const ModuleScreen& screen, int x, int y) {
    return q7::ColorToRgb565(screen.Panel().Pixel(x, y));
}

// A block copied to the card and back lands where it is asked to, in row order; with the
// old image format the module reads the long "@I" layout.
TEST(ModuleScreen, CopiesBlocksBetweenScreenAndCard) {
    DrawingModule module("dv-128-k1");
    module.Send(B({'Y', 6, 1}));                                     // old image format
    module.Send(B({'P', 0, 0, 0xF8, 0x00, 'P', 19, 0, 0x00, 0x1F})); // two marked corners
    module.Send(B({'@', 'C', 0, 0, 20, 20, 0, 0, 3}));               // 20 x 20 to sector 3
    EXPECT_EQ(module.model.ReadSector(3)[0], 0xF8);
    EXPECT_EQ(module.model.ReadSector(3)[2 * 19 + 1], 0x1F);

    module.Send(B({'E'}));
    module.Send(B({'@', 'I', 50, 60, 20, 20, 0x10, 0, 0, 3}));
    EXPECT_EQ(PixelAt(module.screen, 50, 60), 0xF800);
    EXPECT_EQ(PixelAt(module.screen, 69, 60), 0x001F);
    EXPECT_EQ(PixelAt(module.screen, 49, 60), 0x0000);

    // The short form of the new image format has no size: nothing is drawn.
    module.Send(B({'Y', 6, 0, 'E', '@', 'I', 50, 60, 0, 0, 3}));
    EXPECT_EQ(PixelAt(module.screen, 50, 60), 0x0000);
}

TEST(ModuleScreen, PlaysVideoFramesOverOneBlock) {
    DrawingModule module("dv-128-k1");
    // Two 16 x 16 frames: the first red, the second green, one sector each.
    q7emu::ModuleModel::Sector red{}, green{};
    for (std::size_t i = 0; i < 256; ++i) {
        red[2 * i] = 0xF8;
        green[2 * i] = 0x07;
        green[2 * i + 1] = 0xE0;
    }
    module.model.WriteSector(9, red);
    module.model.WriteSector(10, green);
    module.Send(B({'@', 'M', 4, 4, 16, 16, 0x10, 10, 0, 2, 0, 0, 9}));
    EXPECT_EQ(PixelAt(module.screen, 4, 4), 0x07E0);
    EXPECT_EQ(PixelAt(module.screen, 19, 19), 0x07E0);
    EXPECT_EQ(PixelAt(module.screen, 20, 20), 0x0000);
}

// "@O" 1000: the stored command starts at offset 488 of sector 1 and runs into sector 2.
TEST(ModuleScreen, DrawsStoredDisplayObject) {
    DrawingModule module("dv-128-k1");
    const ByteString box = B({'r', 5, 5, 9, 9, 0xFF, 0xE0});
    ByteString stored(1024, 0x00);
    std::copy(box.begin(), box.end(), stored.begin() + 488);
    module.model.WriteSector(1, std::span<const Byte>(stored).first(512));
    module.model.WriteSector(2, std::span<const Byte>(stored).subspan(512));
    EXPECT_EQ(module.Send(B({'@', 'O', 0, 0, 0x03, 0xE8})).back(), B({0x06}));
    EXPECT_EQ(PixelAt(module.screen, 7, 7), 0xFFE0);
    EXPECT_EQ(PixelAt(module.screen, 10, 10), 0x0000);
}

struct CopyCase {
    const char* name;
    ByteString command;
    ByteString reply;
    bool written; // the block's first sector (the last address byte) was written
};
void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.name;
}

class ScreenCopy : public testing::TestWithParam<CopyCase> {};

// "@C" copies only a block that lies on the 128 x 128 panel and on the card's 200
// sectors; otherwise it is refused and nothing is written.
TEST_P(ScreenCopy, BoundedByPanelAndCard) {
    DrawingModule module("dv-128-k1");
    module.screen.SetCard({[&](std::uint32_t sector) { return module.model.CardRead(sector); },
                           [&](std::uint32_t sector, const ModuleScreen::Sector& data) {
                               return module.model.CardWrite(sector, data);
                           },
                           200});
    module.Send(B({'B', 0xFF, 0xFF, 'E'})); // white, so a written sector shows
    EXPECT_EQ(module.Send(GetParam().command), std::vector<ByteString>{GetParam().reply});
    EXPECT_EQ(module.model.ReadSector(GetParam().command.back())[0],
              GetParam().written ? 0xFF : 0x00);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScreenCopy,
    testing::Values(
        CopyCase{"WholePanel", B({'@', 'C', 0, 0, 128, 128, 0, 0, 100}), B({6}), true},
        CopyCase{"LastSectors", B({'@', 'C', 0, 0, 128, 128, 0, 0, 136}), B({6}), true},
        CopyCase{"PastTheCard", B({'@', 'C', 0, 0, 128, 128, 0, 0, 137}), B({0x15}), false},
        CopyCase{"PastTheRight", B({'@', 'C', 1, 0, 128, 1, 0, 0, 100}), B({0x15}), false},
        CopyCase{"PastTheBottom", B({'@', 'C', 0, 200, 1, 1, 0, 0, 100}), B({0x15}), false},
        CopyCase{"Nothing", B({'@', 'C', 0, 0, 0, 5, 0, 0, 100}), B({6}), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A video of 65535 x 65535 pixels and 65535 frames on a class 1 panel: only the pixels
// on the panel are read and painted, and a stop request ends it between sectors.
TEST(ModuleScreen, VideoDoesOnlyThePanelAndStopsWhenAsked) {
    DrawingModule module("vireon-240x320");
    long reads = 0;
    module.screen.SetCard({[&](std::uint32_t sector) {
                               ++reads;
                               return module.model.CardRead(sector);
                           },
                           {}});
    module.screen.SetStopCheck([&] { return reads >= 2000; });
    module.Send(B({'Y', 6, 1})); // the long layout
    // The whole panel in 65535 frames of 300 sectors: ended by the stop request.
    const auto replies =
        module.Send(B({'@', 'V', 0, 0, 0, 0, 0, 240, 1, 64, 0x10, 0, 0xFF, 0xFF, 0, 0, 0}));
    EXPECT_EQ(replies, std::vector<ByteString>{B({6})});
    EXPECT_EQ(reads, 2000);
    module.screen.SetStopCheck({});

    // A huge block: its first frame has 320 rows of 240 words on the panel, one or two
    // sectors a row; its second starts near the end of the card and ends there.
    reads = 0;
    module.Send(B({'@', 'V', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0xFF, 0xFF, 0, 0, 0}));
    EXPECT_LE(reads, 1000);
    reads = 0;
    module.Send(B({'@', 'M', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 1, 0, 0, 0}));
    EXPECT_GE(reads, 320);
    EXPECT_LE(reads, 640);
}

// A refused sector ends "@I": the rows before it stay painted.
TEST(ModuleScreen, CopyToScreenStopsAtARefusedSector) {
    DrawingModule module("dv-128-k1");
    module.model.SetCardState({.sectors = 2});
    ModuleScreen::Sector white{};
    white.fill(0xFF);
    module.model.WriteSector(0, white);
    module.model.WriteSector(1, white);
    module.Send(B({'Y', 6, 1}));
    module.Send(B({'@', 'I', 0, 0, 128, 8, 0x10, 0, 0, 0})); // 4 sectors, 2 on the card
    EXPECT_EQ(PixelAt(module.screen, 127, 3), 0xFFFF);
    EXPECT_EQ(PixelAt(module.screen, 0, 4), 0x0000);
}

TEST(ModuleScreen, ModuleWithoutPanelDrawsNothing) {
    DrawingModule module("sorva-4");
    EXPECT_FALSE(module.screen.HasPanel());
    EXPECT_EQ(module.Send(B({'R', 0, 1, 2})).back(), B({0x00, 0x00}));
    const q7::Status written = module.screen.WriteScreen("/nonexistent/screen.bmp");
    EXPECT_FALSE(written);
    EXPECT_EQ(written.Message(), "this model has no panel");
}

TEST(ModuleScreen, WritesTheScreenAsBmp) {
    DrawingModule module("dv-96-k1");
    module.Send(B({'B', 0x00, 0x1F, 'E'}));
    const q7test::TempDir dir;
    const std::string path = dir.File("screen.bmp");
    const q7::Status written = module.screen.WriteScreen(path);
    ASSERT_TRUE(written) << written.Message();
    const ByteString bytes = q7test::TempDir::Read(path);
    // 96 x 64 at three bytes a pixel (rows already a multiple of 4) after the 54-byte headers;
    // the first pixel is the blue background, blue-green-red.
    ASSERT_EQ(bytes.size(), 54u + 96u * 64u * 3u);
    EXPECT_EQ(bytes[54], 248);
    EXPECT_EQ(bytes[56], 0);
}

} // namespace

namespace {

// Random streams, cut into random chunks, never crash the framing or the drawing, and
// every byte ends up in a unit or still pending.
TEST(ModuleScreen, RandomStreamsAreFramedAndDrawnSafely) {
    std::mt19937 random(7041);
    for (const auto& profile : q7emu::Profiles()) {
        DrawingModule module(std::string(profile.name).c_str());
        std::size_t framed = 0;
        std::size_t fed = 0;
        for (int chunk = 0; chunk < 400; ++chunk) {
            ByteString bytes(random() % 40);
            fed += bytes.size();
            for (auto& b : bytes)
                b = static_cast<Byte>(random() % 3 == 0 ? "CrPRELSsIgYbe@"[random() % 14]
                                                        : random() % 256);
            for (auto& unit : module.model.Receive(bytes))
                framed += unit.command.size();
        }
        EXPECT_EQ(framed + module.model.Pending(), fed) << profile.name;
        EXPECT_LE(module.model.Pending(), ModuleModel::kMaxCommandBytes) << profile.name;
    }
}

} // namespace
