/*
 * The tests cover when BundledRomOffer suggests another display image for the connected module,
 * and which one. A module is described by a LinkState built from its five-byte version reply, the
 * image in use is loaded from a temporary tool folder, and the function looks for candidates in
 * that same folder. An offer is due only when a module is on the port, its panel differs from the
 * loaded image's, and a bundled image fits.
 */
#include "connection/BundledRomOffer.h"

#include "q7test/TempDir.h"
#include "sim/Resolution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace q7 {
namespace {

namespace fs = std::filesystem;

// A tool folder holding the bundled images, as a build or an installed copy has them.
class ToolFolder {
  public:
    // Only these five images are present, so the result of each case depends on this list.
    // Removing one changes which offers are possible.
    ToolFolder() {
        fs::create_directories(Roms());
        for (const char* name :
             {"Dv-96-K1", "Dv-128-K1", "Dv-160-K1", "Dv-320-K2", "Vireon-240x320"})
            fs::copy_file(fs::path(Q7_TEST_ROM_DIR) / (std::string(name) + ".Q7Rom"),
                          Roms() / (std::string(name) + ".Q7Rom"));
    }
    std::string Path() const { return m_dir.Path().string() + "/"; }
    fs::path Roms() const { return m_dir.Path() / "Disp" / "H"; }

  private:
    q7test::TempDir m_dir;
};

// The module as identification leaves it, from its version reply (portrait).
LinkState Module(std::vector<int> reply, bool onPort = true) {
    // The reply is indexed without a check, so each caller must pass all five values: type,
    // hardware, firmware, then the horizontal and vertical resolution codes.
    LinkState link;
    link.deviceConnected = onPort;
    link.deviceType = reply[0];
    link.hardwareRevision = reply[1];
    link.firmwareRevision = reply[2];
    link.horizontalResolution = ResolutionFromCode(reply[3]);
    link.verticalResolution = ResolutionFromCode(reply[4]);
    link.width = link.horizontalResolution;
    link.height = link.verticalResolution;
    return link;
}

struct OfferCase {
    const char* name;
    std::vector<int> reply;
    const char* inUse; // "": no image loaded
    bool onPort;
    const char* offered; // "": no offer
};

class BundledRomOfferTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(BundledRomOfferTest, OffersTheImageOfTheModulesPanel) {
    const OfferCase& c = GetParam();
    const ToolFolder tool;
    RomImage inUse;
    // An empty name leaves inUse as constructed, which stands for no image loaded.
    if (*c.inUse) {
        ASSERT_TRUE(load_Rom((tool.Roms() / (std::string(c.inUse) + ".Q7Rom")).string(), inUse));
    }
    const auto offer = BundledRomOffer(Module(c.reply, c.onPort), inUse, tool.Path());
    // The return is needed because the checks below dereference the offer. The message may do so
    // too, as it is evaluated only when an offer did come.
    if (!*c.offered) {
        EXPECT_FALSE(offer) << offer->path;
        return;
    }
    ASSERT_TRUE(offer);
    EXPECT_EQ(fs::path(offer->path).filename().string(), std::string(c.offered) + ".Q7Rom");
    // Compares the folders themselves and not their spelling, which may differ in separators.
    EXPECT_TRUE(fs::equivalent(fs::path(offer->path).parent_path(), tool.Roms()));
}

// Firmware decides between two images for one panel: with 0x12 the module gets Vireon-240x320,
// with 0x10 Dv-320-K2. Yet when Dv-320-K2 is already loaded, the 0x12 module gets no offer,
// because the panel matches.
INSTANTIATE_TEST_SUITE_P(
    Modules, BundledRomOfferTest,
    ::testing::Values(
        OfferCase{"sameModuleAsTheImage", {0x00, 0x11, 0x12, 0x28, 0x28}, "Dv-128-K1", true, ""},
        OfferCase{"classOneTakesTheImageNamedAfterNoModel",
                  {0x01, 0x01, 0x12, 0x24, 0x32},
                  "Dv-128-K1",
                  true,
                  "Vireon-240x320"},
        OfferCase{"classTwoTakesItsModelsImage",
                  {0x01, 0x01, 0x10, 0x24, 0x32},
                  "Dv-128-K1",
                  true,
                  "Dv-320-K2"},
        OfferCase{"samePanelIsNoOtherPanel", {0x01, 0x01, 0x12, 0x24, 0x32}, "Dv-320-K2", true, ""},
        OfferCase{"smallPanelAfterALargeOne",
                  {0x00, 0x11, 0x12, 0x60, 0x28},
                  "Vireon-240x320",
                  true,
                  "Dv-160-K1"},
        OfferCase{"noImageLoaded", {0x00, 0x11, 0x12, 0x96, 0x64}, "", true, "Dv-96-K1"},
        OfferCase{"panelNoImageHas", {0x00, 0x11, 0x12, 0x22, 0x76}, "Dv-128-K1", true, ""},
        OfferCase{"unknownResolution", {0x00, 0x11, 0x12, 0x28, 0x99}, "Dv-128-K1", true, ""},
        OfferCase{"noDisplayIsNoModule", {0x01, 0x00, 0x11, 0x24, 0x32}, "Dv-128-K1", false, ""},
        OfferCase{"typeWithoutPanel", {0x03, 0x01, 0x22, 0x00, 0x00}, "Dv-128-K1", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BundledRomOffer, NoBundledFolderNoOffer) {
    // The folder exists but has no Disp/H below it, so a missing image folder must give no offer
    // instead of an error.
    const q7test::TempDir empty;
    RomImage inUse;
    EXPECT_FALSE(BundledRomOffer(Module({0x01, 0x01, 0x12, 0x24, 0x32}), inUse,
                                 empty.Path().string() + "/"));
}

TEST(BundledRomOffer, ModuleKeyTellsFirmwareApart) {
    // The two replies differ only in the firmware value, 0x10 against 0x12, so the key must
    // include it.
    EXPECT_NE(ModuleKey(Module({0x01, 0x01, 0x10, 0x24, 0x32})),
              ModuleKey(Module({0x01, 0x01, 0x12, 0x24, 0x32})));
}

} // namespace
} // namespace q7
