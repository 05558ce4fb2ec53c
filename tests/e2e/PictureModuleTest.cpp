// The pictures and PNG files reach the runner through a module loaded on first use; a
// missing module fails each picture step with a message and writes nothing.

#include "platform/PictureModule.h"
#include "platform/LoadedModule.h"
#include "platform/StandardFolders.h"

#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a 3 by 2 image in which pixel i, counted row by row, is (40 * i, 7, 255 - i). All six
// pixels differ, so swapped rows, columns or colour channels show up in a comparison. The largest
// red value is 40 * 5 = 200, so nothing wraps in eight bits.
q7::RgbImage Stripes() {
    q7::RgbImage image{3, 2, {}};
    for (int i = 0; i < 6; ++i)
        image.pixels.push_back(
            q7::PcColor{static_cast<std::uint8_t>(40 * i), 7, static_cast<std::uint8_t>(255 - i)});
    return image;
}

TEST(LoadedPictures, WritesAndReadsThroughTheModule) {
    const q7test::TempDir dir;
    q7::LoadedPictures pictures(q7::ModuleFolders(q7::ToolFolder()));
    const std::string png = dir.File("shot.png");
    ASSERT_TRUE(pictures.WritePng(png, Stripes())) << pictures.LoadError();
    const q7::Result<q7::RgbImage> back = pictures.ReadPng(png);
    ASSERT_TRUE(back) << back.Message();
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->pixels, Stripes().pixels);
    const q7::Result<q7::Picture> picture = pictures.Load(png);
    ASSERT_TRUE(picture) << picture.Message();
    // Column 2 of row 1 is pixel 1 * 3 + 2 = 5, hence red 40 * 5 = 200 and blue 255 - 5 = 250.
    EXPECT_EQ(picture->At(2, 1), (q7::PcColor{200, 7, 250}));
    // The module's own refusals come through as they are.
    const q7::Result<q7::RgbImage> missing = pictures.ReadPng(dir.File("none.png"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Message().find("none.png"), std::string::npos) << missing.Message();
}

TEST(LoadedPictures, WithoutTheModuleEveryStepSaysWhy) {
    const q7test::TempDir dir;
    // The folder is named inside the fresh temporary directory but never created, so the search
    // has nowhere to find the module.
    q7::LoadedPictures pictures({dir.File("nowhere") + "/"});
    const std::string png = dir.File("shot.png");
    const q7::Status written = pictures.WritePng(png, Stripes());
    ASSERT_FALSE(written);
    EXPECT_NE(written.Message().find("the picture module did not load"), std::string::npos)
        << written.Message();
    EXPECT_NE(written.Message().find(q7::kPictureModuleFile), std::string::npos)
        << written.Message();
    EXPECT_FALSE(pictures.ReadPng(png));
    const q7::Result<q7::Picture> picture = pictures.Load(png);
    ASSERT_FALSE(picture);
    // Load has to name the picture it was asked for, while the failed write above is checked for
    // the module's file name.
    EXPECT_NE(picture.Message().find("shot.png"), std::string::npos) << picture.Message();
    // The failed write must not leave even an empty shot.png behind.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
}

// A module found but without its entry point is passed over for the next folder.
TEST(LoadedModule, LooksInEachFolderForTheEntryPoint) {
    // The first folder does not exist, so both loads below depend on the search going on to the
    // second.
    const std::vector<std::string> folders = {"/nonexistent-q7/", q7::ToolFolder()};
    const q7::Result<q7::LoadedModule> tone =
        q7::LoadedModule::Load(folders, "libq7tone.so", "q7_make_picture_services");
    // The library is there but lacks this entry point, and the error has to say so by name.
    ASSERT_FALSE(tone);
    EXPECT_NE(tone.Message().find("no entry point q7_make_picture_services"), std::string::npos)
        << tone.Message();
    const q7::Result<q7::LoadedModule> pictures =
        q7::LoadedModule::Load(folders, q7::kPictureModuleFile, q7::kPictureModuleEntry);
    ASSERT_TRUE(pictures) << pictures.Message();
    EXPECT_NE(pictures->Entry(), nullptr);
}

} // namespace
