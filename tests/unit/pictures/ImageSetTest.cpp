// Image-set index lines, entry headers and pixel data, from files the tests write.
#include "pictures/ImageSet.h"
#include "pictures/ByteSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace q7;

namespace {

// Checks the three steps from an image set on disk to its pixels: an index text gives names with
// offsets, the header at an offset gives the size and image count, and that entry with an image
// number gives a picture. The table tests work on strings and memory sources, and the file tests
// use a directory of their own that is made and removed around each test. A bad index is reported
// in two ways, as a failed Result or as a good Result carrying a message, so the tests check both
// places.
struct IndexCase {
    const char* name;
    std::string text;
    std::vector<IndexEntry> entries; // file order
    std::string message;
};

TEST(ImageSetIndex, Lines) {
    // The first number is the low 16 bits of the offset and the second the high 16 bits, both
    // hexadecimal: 0010 0001 gives 0x00010010 = 65552, and the swapped pair gives 0x00100001 =
    // 1048577. One line end after the last entry is accepted, but an empty line between entries
    // makes the whole index invalid, so the good entry before it is dropped too.
    const std::vector<IndexCase> cases{
        {"offset low then high", "\"Logo\" 0010 0001", {{"Logo", 65552}}, ""},
        {"swapped", "\"Logo\" 0001 0010", {{"Logo", 1048577}}, ""},
        {"text before the quote and blanks", "x \"A b\"   10\t 2  ", {{"A b", 0x20010}}, ""},
        {"windows line ends", "\"A\" 0 0\r\n\"B\" 6 0\r\n", {{"A", 0}, {"B", 6}}, ""},
        {"final line end", "\"A\" 0 0\n", {{"A", 0}}, ""},
        {"empty line in the middle",
         "\"A\" 0 0\n\n\"B\" 6 0",
         {},
         std::string(kInvalidIndexMessage)},
        {"missing closing quote", "\"A 0 0", {}, std::string(kInvalidIndexMessage)},
        {"one number only", "\"A\" 0010", {}, std::string(kInvalidIndexMessage)},
        {"empty file", "", {}, ""},
    };
    for (const IndexCase& c : cases) {
        Result<ImageSetIndex> index = ParseImageSetIndex(c.text);
        // A malformed line still gives a good Result. The fault is told in the message member and
        // the entry list is empty, so Ok() alone does not show that the index was usable.
        ASSERT_TRUE(index.Ok()) << c.name << ": " << index.Message();
        EXPECT_EQ(index->message, c.message) << c.name;
        ASSERT_EQ(index->entries.size(), c.entries.size()) << c.name;
        // The size assertion above must stop the test on a mismatch, because this loop indexes
        // both lists with the expected count.
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(index->entries[i].name, c.entries[i].name) << c.name;
            EXPECT_EQ(index->entries[i].offset, c.entries[i].offset) << c.name;
        }
    }
}

TEST(ImageSetIndex, NumberThatIsNotHexFails) {
    // The line has the right shape but its number has wrong digits. This case fails the Result
    // itself, unlike the malformed lines in the table above, and the message quotes the offending
    // word.
    Result<ImageSetIndex> index = ParseImageSetIndex("\"Logo\" zz 0001");
    ASSERT_FALSE(index.Ok());
    EXPECT_NE(index.Message().find("'zz' is not a valid hexadecimal number"), std::string::npos);
}

TEST(ImageSetIndex, SortedByNameEachWithItsOffset) {
    // The offsets 1, 2, 3 follow the input order, so after sorting they read 2, 3, 1. A sort that
    // moved the names without their offsets would be caught.
    const std::vector<IndexEntry> sorted = SortedEntries({{"zeta", 1}, {"Alpha", 2}, {"beta", 3}});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].name, "Alpha");
    EXPECT_EQ(sorted[0].offset, 2u);
    EXPECT_EQ(sorted[1].name, "beta");
    EXPECT_EQ(sorted[2].offset, 1u);
}

class ImageSetFiles : public ::testing::Test {
  protected:
    // The test's name is part of the path, so the fixture's tests do not share a directory and one
    // test's TearDown cannot delete another's files. current_test_info() is usable here because
    // gtest builds the fixture while its test is current.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("q7-imageset-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller opens the returned path. Binary mode keeps line ends exactly as given.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

TEST_F(ImageSetFiles, IndexBesideTheFileFoundInAnyCase) {
    const std::string vxi = Write("Set.vxi", "");
    // A set without an index is not an error: the Result is good and its message says there is
    // none.
    Result<ImageSetIndex> none = LoadImageSetIndex(vxi);
    ASSERT_TRUE(none.Ok());
    EXPECT_EQ(none->message, kNoIndexMessage);

    // Only the base name has to match, whatever its case: Set.vxi finds SET.DAT. The load is
    // repeated after this write, so the earlier answer must not be kept.
    Write("SET.DAT", "\"Logo\" 8 0\n");
    Result<ImageSetIndex> found = LoadImageSetIndex(vxi);
    ASSERT_TRUE(found.Ok());
    EXPECT_TRUE(found->message.empty());
    ASSERT_EQ(found->entries.size(), 1u);
    EXPECT_EQ(found->entries[0].offset, 8u);
}

TEST_F(ImageSetFiles, OnlyARegularFileIsOpened) {
    // Opening a pipe would wait for a writer for ever.
    const std::string pipe = (dir / "set.vxi").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.vxi");
    // The pipe and the folder both end in .vxi, so the refusal has to come from the kind of file
    // and not from its extension. The message must name the path.
    for (const std::string& path : {pipe, (dir / "folder.vxi").string()}) {
        const auto source = FileByteSource::Open(path);
        ASSERT_FALSE(source.Ok()) << path;
        EXPECT_NE(source.Message().find(path), std::string::npos) << source.Message();
    }
}

// Builds an entry header: width and height with the high byte first, a zero byte, then the set
// flag. A count of -1 leaves the count field out, giving 6 bytes; any count from 0 up adds two
// bytes and gives 8.
std::string Header(int w, int h, int set, int count = -1) {
    std::string b{static_cast<char>(w >> 8),
                  static_cast<char>(w),
                  static_cast<char>(h >> 8),
                  static_cast<char>(h),
                  0,
                  static_cast<char>(set)};
    if (count >= 0) {
        b.push_back(static_cast<char>(count >> 8));
        b.push_back(static_cast<char>(count));
    }
    return b;
}

TEST(ImageSetEntry, Headers) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t offset;
        bool ok;
        std::string text; // size text, or a part of the message
    };
    // The cut header has its set flag on but no count bytes, so the read must go past its 6 bytes
    // and is refused. The 65535 x 65535 header is whole, but only 14 bytes follow it, so its size
    // has to be checked against the data present. The offset 1 << 40 does not fit in 32 bits and
    // would become 0, a valid header, if it were narrowed.
    const std::vector<Case> cases{
        {"single image", Header(40, 30, 0), 0, true, "xSize=40, ySize=30"},
        {"set of 5", Header(2, 3, 1, 5), 0, true, "xSize=2, ySize=3, ImageCount=5"},
        {"set that says 0 images holds 1", Header(2, 3, 1, 0), 0, true,
         "xSize=2, ySize=3, ImageCount=1"},
        {"huge header in a 20-byte file", Header(65535, 65535, 0) + std::string(14, '\0'), 0, false,
         "65535 x 65535 pixels: more than"},
        {"no width", Header(0, 30, 0), 0, false, "no pixels"},
        {"header cut short", Header(2, 3, 1).substr(0, 6), 0, false, "is not in the file"},
        {"offset past the end", Header(2, 3, 0), 1ull << 40, false, "is not in the file"},
    };
    for (const Case& c : cases) {
        // A named local keeps the bytes alive for as long as the source that reads them.
        const ByteString bytes(c.bytes.begin(), c.bytes.end());
        MemoryByteSource source(bytes);
        Result<ImageSetEntry> entry = ReadImageSetEntry(source, c.offset);
        ASSERT_EQ(entry.Ok(), c.ok) << c.name << ": " << entry.Message();
        const std::string text = entry ? entry->SizeText() : entry.Message();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    }
}

TEST(ImageSetEntry, ImagesOfASetAndShortData) {
    // A set of two 2 x 1 images: red, blue, then green and a pixel cut to one byte.
    const std::string header = Header(2, 1, 1, 2);
    ByteString data(header.begin(), header.end());
    // Pixels are 16-bit 5-6-5 values with the high byte first. Each image takes 2 x 1 x 2 = 4
    // bytes, so after the 8-byte header image 1 is F8 00 00 1F and image 2 has only the three
    // bytes 07 E0 FF.
    for (Byte b : {0xF8, 0x00, 0x00, 0x1F, 0x07, 0xE0, 0xFF})
        data.push_back(b);
    MemoryByteSource source(data);
    Result<ImageSetEntry> entry = ReadImageSetEntry(source, 0);
    ASSERT_TRUE(entry.Ok());
    // Images are numbered from 1. The short data of image 2 must not mark image 1, whose four
    // bytes are all there.
    ImageSetImage first = ReadImageSetImage(source, *entry, 1);
    EXPECT_FALSE(first.shortData);
    // Five-bit channels are widened by a shift of 3 and six-bit green by 2, so full red is 31 * 8
    // = 248 and full green 63 * 4 = 252, not 255. The extra parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(first.picture.At(0, 0), (PcColor{248, 0, 0}));
    EXPECT_EQ(first.picture.At(1, 0), (PcColor{0, 0, 248}));
    ImageSetImage second = ReadImageSetImage(source, *entry, 2);
    EXPECT_TRUE(second.shortData);
    EXPECT_EQ(second.picture.At(0, 0), (PcColor{0, 252, 0}));
    // The missing byte counts as 0: FF 00.
    EXPECT_EQ(second.picture.At(1, 0), Rgb565ToColor(0xFF00));
}

TEST(ImageSetPreview, FitsTheAreaInProportion) {
    struct Case {
        int w, h;
        PreviewSize expected;
    };
    // The smaller of the two ratios is used for both sides. For 40 x 30 in 204 x 200 that is 204 /
    // 40 = 5.1, giving 204 x 153; for 30 x 40 it is 200 / 40 = 5, giving 150 x 200. A 1 x 1000
    // picture scales by 0.2 and its width becomes 0, so callers must cope with an empty side.
    for (const Case& c : std::vector<Case>{{40, 30, {204, 153}},
                                           {30, 40, {150, 200}},
                                           {100, 100, {200, 200}},
                                           {1, 1000, {0, 200}}}) {
        const PreviewSize fit = FitPreview(c.w, c.h, 204, 200);
        EXPECT_EQ(fit.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(fit.height, c.expected.height) << c.w << "x" << c.h;
    }
}

} // namespace
