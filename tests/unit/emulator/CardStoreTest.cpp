// The card kept in a folder: what survives a restart, and what no name can reach.

#include "CardStore.h"
#include "ModuleModel.h"

#include "q7test/ByteLists.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using q7test::B;
using q7test::Cat;
using q7test::TempDir;

using q7::ByteString;
using q7emu::FolderCard;
using q7emu::Sector;

std::unique_ptr<FolderCard> OpenCard(const std::string& folder) {
    auto card = FolderCard::Open(folder);
    EXPECT_TRUE(card) << card.Message();
    return card ? std::move(*card) : nullptr;
}

TEST(FolderCard, SectorsAndFilesOutliveTheStore) {
    TempDir dir;
    const std::string folder = dir.File("card"); // created on first use
    Sector sector{};
    sector[0] = 0x12;
    sector[511] = 0x34;
    {
        auto card = OpenCard(folder);
        ASSERT_TRUE(card->WriteSector(1000, sector));
        ASSERT_TRUE(card->WriteFile("Fnt1", B("font")));
        ASSERT_TRUE(card->WriteFile("Empty", {}));
    }
    auto card = OpenCard(folder);
    EXPECT_EQ(card->ReadSector(1000), sector);
    EXPECT_EQ(card->ReadSector(999), Sector{});
    EXPECT_EQ(card->ReadSector(5000000), Sector{}); // past the image's end
    EXPECT_EQ(card->ReadFile("FNT1"), B("font"));
    EXPECT_EQ(card->ReadFile("empty"), ByteString{});
    EXPECT_EQ(card->FileNames(), (std::vector<std::string>{"Empty", "Fnt1"}));
    // The image is sparse: only the written sector takes room.
    struct stat st {};
    ASSERT_EQ(stat((folder + "/" + std::string(FolderCard::kImageName)).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1001 * 512);
    EXPECT_LT(st.st_blocks * 512, 64 * 1024);
}

TEST(FolderCard, OneFilePerNameWithoutRegardToCase) {
    TempDir dir;
    auto card = OpenCard(dir.Path().string());
    ASSERT_TRUE(card->WriteFile("Log.txt", B("one")));
    ASSERT_TRUE(card->WriteFile("LOG.TXT", B("two")));
    EXPECT_EQ(card->FileNames(), std::vector<std::string>{"LOG.TXT"});
    EXPECT_EQ(card->ReadFile("log.txt"), B("two"));
    EXPECT_TRUE(card->EraseFile("lOg.TxT"));
    EXPECT_FALSE(card->EraseFile("log.txt"));
    EXPECT_TRUE(card->FileNames().empty());
}

// A symlink in the folder, even one with an innocent name, is neither read, replaced,
// erased nor listed: the file it points to stays as it was.
TEST(FolderCard, NeverFollowsASymlink) {
    TempDir dir;
    const std::string outside = dir.WriteFile("secret", B("keep"));
    const std::string folder = dir.File("card");
    auto card = OpenCard(folder);
    std::filesystem::create_symlink(outside, folder + "/link.txt");
    std::filesystem::create_directory(folder + "/sub");

    EXPECT_FALSE(card->ReadFile("LINK.TXT"));
    EXPECT_FALSE(card->WriteFile("link.txt", B("overwritten")));
    EXPECT_FALSE(card->EraseFile("link.txt"));
    EXPECT_FALSE(card->ReadFile("sub"));
    EXPECT_TRUE(card->Refuses("Link.txt"));
    EXPECT_TRUE(card->Refuses("SUB"));
    EXPECT_FALSE(card->Refuses("other"));
    EXPECT_TRUE(card->FileNames().empty());
    EXPECT_EQ(TempDir::Read(outside), B("keep"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link.txt"));
}

// The sector image is refused as a file name and never listed; a write leaves no
// temporary behind.
TEST(FolderCard, KeepsItsOwnFilesOutOfTheCard) {
    TempDir dir;
    auto card = OpenCard(dir.Path().string());
    ASSERT_TRUE(card->WriteFile("A", ByteString(100000, 0x55)));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{std::string(FolderCard::kImageName), "A"}));
    EXPECT_EQ(card->FileNames(), std::vector<std::string>{"A"});
    EXPECT_FALSE(q7emu::IsAcceptableFileName(FolderCard::kImageName));
}

// A file put into the folder by hand that is larger than the emulator holds is refused,
// not read into memory.
TEST(FolderCard, RefusesAFileTooLargeToHold) {
    TempDir dir;
    auto card = OpenCard(dir.Path().string());
    std::filesystem::resize_file(dir.WriteFile("huge.bin", {}), q7emu::kMaxFileBytes + 1);
    std::filesystem::resize_file(dir.WriteFile("large.bin", {}), q7emu::kMaxFileBytes);
    EXPECT_TRUE(card->Refuses("HUGE.BIN"));
    EXPECT_FALSE(card->ReadFile("huge.bin"));
    EXPECT_FALSE(card->Refuses("large.bin"));
    EXPECT_EQ(card->ReadFile("large.bin")->size(), q7emu::kMaxFileBytes);
}

TEST(FolderCard, UnusableFolderIsAnError) {
    TempDir dir;
    const std::string file = dir.WriteFile("plain", B("x"));
    const auto card = FolderCard::Open(file);
    EXPECT_FALSE(card);
    EXPECT_NE(card.Message().find(file), std::string::npos) << card.Message();
}

// The module on a folder card: a file written over the line in one run is read back
// in the next, and the name checks keep the line's names inside the folder.
TEST(FolderCard, ModuleWritesAndReadsThroughTheFolder) {
    TempDir dir;
    const std::string folder = dir.File("card");
    const auto module = [&] {
        q7emu::ModuleModel m(*q7emu::FindProfile("vireon-240x320"));
        m.SetCardStore(OpenCard(folder));
        return m;
    };
    const auto send = [](q7emu::ModuleModel& m, const ByteString& bytes) {
        ByteString all;
        for (auto& unit : m.Receive(bytes))
            all.insert(all.end(), unit.reply.begin(), unit.reply.end());
        return all;
    };
    {
        auto m = module();
        EXPECT_EQ(send(m, Cat(B({'@', 't', 0x4A}), B({'F', 0, 0, 0, 0, 3}))), B({6}));
        EXPECT_EQ(send(m, B("abc")), B({6}));
        EXPECT_EQ(send(m, Cat(B({'@', 't', 0x4A}), B({'.', '.', '/', 'x', 0, 0, 0, 0, 1}))),
                  B({0x15}));
    }
    auto m = module();
    EXPECT_EQ(send(m, B({'@', 'a', 0, 'f', 0})), B({0, 0, 0, 3}));
    EXPECT_EQ(send(m, B({6})), B({'a', 'b', 'c', 6}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
}

} // namespace
