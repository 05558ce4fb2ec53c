#pragma once
// Image-set files: a ".vxi" file of images in the module's 16-bit pixel format and its
// optional ".dat" index, one line per entry: a name in double quotes, then two
// hexadecimal numbers, low and high part of the entry's offset (high x 65536 + low).

#include "pictures/ByteSource.h"
#include "pictures/Picture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

inline constexpr std::string_view kNoIndexMessage = "No VXS file found, using first image";
inline constexpr std::string_view kInvalidIndexMessage = "VXS file invalid, using first image";
inline constexpr std::string_view kShortImageMessage = "Error";

// The largest image a header may describe: 4096 x 4096 pixels (32 MiB of pixel data).
// A header is four bytes of any value, and 65535 x 65535 would ask for 8.6 GB.
inline constexpr std::uint64_t kImageSetMaxPixels = 4096ull * 4096ull;

struct IndexEntry {
    std::string name;
    std::uint64_t offset = 0;
};

struct ImageSetIndex {
    std::vector<IndexEntry> entries; // in file order
    // Empty when the index is usable; otherwise why the first image is used.
    std::string message;
};

// Lines end in LF or CR LF; a line end after the last line starts no new line.
// Characters up to 0x20 around the numbers count as blanks. A line without both quotes
// or without a blank between the numbers makes the whole index invalid (the message,
// no entries). A number that is not hexadecimal (or longer than 8 digits) fails.
Result<ImageSetIndex> ParseImageSetIndex(std::string_view text);

// The index beside a ".vxi" file: the name with ".dat"; when that is missing, a file
// of the same folder whose name matches it in any case.
std::optional<std::string> FindIndexFile(const std::string& vxiPath);
// kNoIndexMessage when there is no index.
Result<ImageSetIndex> LoadImageSetIndex(const std::string& vxiPath);

// The entries in the order the name list shows them: by name, ignoring case.
std::vector<IndexEntry> SortedEntries(std::vector<IndexEntry> entries);

struct ImageSetEntry {
    std::uint64_t offset = 0;
    int width = 0;
    int height = 0;
    bool isSet = false;
    int count = 1;        // a set that says 0 images holds 1
    int headerLength = 6; // 8 for a set
    std::uint64_t imageBytes = 0;

    // "xSize=40, ySize=30" and, for a set, ", ImageCount=5".
    std::string SizeText() const;
};

// Reads the header at offset. Fails when it is not all in the file, when the width or
// height is 0, or when the image is larger than kImageSetMaxPixels.
Result<ImageSetEntry> ReadImageSetEntry(ByteSource& source, std::uint64_t offset);

struct ImageSetImage {
    Picture picture;
    bool shortData = false; // the file ended inside it: the rest is black
};

// Image n (1 to count) of the entry.
ImageSetImage ReadImageSetImage(ByteSource& source, const ImageSetEntry& entry, int n);

// The preview's size: the largest rectangle of the image's proportions inside
// availableWidth x availableHeight (whole pixels, truncated).
struct PreviewSize {
    int width = 0;
    int height = 0;
};
PreviewSize FitPreview(int imageWidth, int imageHeight, int availableWidth, int availableHeight);

} // namespace q7
