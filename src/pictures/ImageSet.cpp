/*
 * Finds the index beside an image file, turns its lines into named offsets, and reads the header
 * and the pixels found at an offset. The order of calls matters for pixels: ReadImageSetEntry
 * checks the size and works out the lengths, and ReadImageSetImage relies on those values without
 * checking them again. A missing or unreadable index comes back as a result with a message and no
 * entries, while a malformed number in it is a failure. The functions share no state; all data
 * passes through arguments and results.
 */
#include "pictures/ImageSet.h"

#include "link/WholeFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace q7 {
namespace {

constexpr bool IsBlank(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as blanks.
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Up to 8 hex digits: the widest number the index's writer produces.
std::optional<std::uint64_t> ParseHex(std::string_view s) {
    // Eight digits keep each number below 2^32, so the offset built from two of them fits easily
    // in 64 bits.
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

int Word(const Byte* p) {
    // High byte first: 0x01 0x40 gives 320. The result is 0 to 65535.
    return (p[0] << 8) | p[1];
}

// The largest index we read: far more lines than any image set has.
constexpr std::size_t kMaxIndexBytes = 16u << 20;

} // namespace

Result<ImageSetIndex> ParseImageSetIndex(std::string_view text) {
    ImageSetIndex index;
    bool invalid = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // After the last line the text becomes empty, which ends the loop; substr above accepts
        // npos as "up to the end".
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        const std::size_t open = line.find('"');
        const std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
        // An empty line between entries also ends up here. Reading goes on after an invalid line,
        // so a bad number further down still makes the whole call fail.
        if (close == std::string_view::npos) {
            invalid = true;
            continue;
        }
        const std::string_view name = line.substr(open + 1, close - open - 1);
        const std::string_view rest = Trim(line.substr(close + 1));
        // For the line "A" 10 2 the rest is 10 2 and blank is 2, so low is 0x10, high is 2 and the
        // offset is 2 * 65536 + 16 = 131088.
        const std::size_t blank = std::find_if(rest.begin(), rest.end(), IsBlank) - rest.begin();
        if (blank >= rest.size()) {
            invalid = true;
            continue;
        }
        const std::string_view first = Trim(rest.substr(0, blank));
        // Only the ends are trimmed: a third number stays in second together with its blank, and
        // ParseHex then rejects it.
        const std::string_view second = Trim(rest.substr(blank + 1));
        const auto low = ParseHex(first);
        const auto high = ParseHex(second);
        if (!low || !high)
            return Fail("'" + std::string(low ? second : first) +
                        "' is not a valid hexadecimal number (index entry \"" + std::string(name) +
                        "\")");
        index.entries.push_back({std::string(name), *high * 65536 + *low});
    }
    if (invalid) {
        // Entries collected before or after the invalid line are dropped too, so a message never
        // comes with a partial list.
        index.entries.clear();
        index.message = kInvalidIndexMessage;
    }
    return index;
}

std::optional<std::string> FindIndexFile(const std::string& vxiPath) {
    namespace fs = std::filesystem;
    // The error_code overloads keep file system errors from throwing; a failed check counts as
    // "not there".
    std::error_code ec;
    fs::path wanted = fs::path(vxiPath).replace_extension(".dat");
    if (fs::is_regular_file(wanted, ec))
        return wanted.string();
    // A bare file name has an empty parent path, which cannot be listed.
    fs::path folder = wanted.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string lowerName = Lower(wanted.filename().string());
    // The order of a directory listing is unspecified, so with several names differing only in
    // case any of them may be returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (Lower(it->path().filename().string()) == lowerName && it->is_regular_file(ec))
            return it->path().string();
    }
    return std::nullopt;
}

Result<ImageSetIndex> LoadImageSetIndex(const std::string& vxiPath) {
    const std::optional<std::string> path = FindIndexFile(vxiPath);
    Result<ByteString> bytes = path ? ReadFileWhole(*path, kMaxIndexBytes) : Fail("");
    // A file that was found but could not be read gets the same message as a missing one.
    if (!bytes) {
        ImageSetIndex none;
        none.message = kNoIndexMessage;
        return none;
    }
    const ByteString& b = *bytes;
    // The view points into bytes, which outlives the call; the parser copies the names it keeps.
    return ParseImageSetIndex(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

std::vector<IndexEntry> SortedEntries(std::vector<IndexEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
        const std::string la = Lower(a.name);
        const std::string lb = Lower(b.name);
        // Names that differ only in case are ordered by their exact bytes; identical names keep
        // their file order through the stable sort.
        return la != lb ? la < lb : a.name < b.name;
    });
    return entries;
}

std::string ImageSetEntry::SizeText() const {
    std::string text = "xSize=" + std::to_string(width) + ", ySize=" + std::to_string(height);
    if (isSet)
        text += ", ImageCount=" + std::to_string(count);
    return text;
}

Result<ImageSetEntry> ReadImageSetEntry(ByteSource& source, std::uint64_t offset) {
    std::array<Byte, 8> header{};
    const std::size_t got = source.ReadAt(offset, header);
    const std::string at = " at offset " + std::to_string(offset);
    // Eight bytes are requested, but a single image needs six, so one whose header ends the file
    // passes this check. A nonzero byte 5 marks a set, whose count takes the last two bytes.
    if (got < 6 || (header[5] != 0 && got < 8))
        return Fail("The image header" + at + " is not in the file (it holds " +
                    std::to_string(source.Size()) + " bytes)");
    ImageSetEntry entry;
    entry.offset = offset;
    entry.width = Word(&header[0]);
    entry.height = Word(&header[2]);
    entry.isSet = header[5] != 0;
    entry.count = entry.isSet ? std::max(1, Word(&header[6])) : 1;
    entry.headerLength = entry.isSet ? 8 : 6;
    if (entry.width == 0 || entry.height == 0)
        return Fail("The image" + at + " is " + std::to_string(entry.width) + " x " +
                    std::to_string(entry.height) + " pixels: it has no pixels");
    // Widened before multiplying, because 65535 x 65535 does not fit in an int.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(entry.width) * static_cast<std::uint64_t>(entry.height);
    if (pixels > kImageSetMaxPixels)
        return Fail("The image" + at + " is " + std::to_string(entry.width) + " x " +
                    std::to_string(entry.height) + " pixels: more than the " +
                    std::to_string(kImageSetMaxPixels) + " pixels this tool handles");
    entry.imageBytes = pixels * 2;
    return entry;
}

ImageSetImage ReadImageSetImage(ByteSource& source, const ImageSetEntry& entry, int n) {
    ImageSetImage image;
    image.picture = Picture(entry.width, entry.height);
    // std::clamp needs count to be at least 1, which ReadImageSetEntry ensures.
    n = std::clamp(n, 1, entry.count);
    // At most 2^16 images of 2^25 bytes after a 2^48 offset: no overflow in 64 bits.
    const std::uint64_t start = entry.offset + static_cast<std::uint64_t>(entry.headerLength) +
                                static_cast<std::uint64_t>(n - 1) * entry.imageBytes;
    // Zero-filled, so pixels the file does not reach decode as black.
    ByteString data(static_cast<std::size_t>(entry.imageBytes), 0);
    const std::size_t got = source.ReadAt(start, data);
    image.shortData = got < data.size();
    for (int r = 0; r < entry.height; ++r)
        for (int c = 0; c < entry.width; ++c) {
            const std::size_t i =
                2 * (static_cast<std::size_t>(entry.width) * static_cast<std::size_t>(r) +
                     static_cast<std::size_t>(c));
            image.picture.Set(c, r, Rgb565ToColor(static_cast<Rgb565>(Word(&data[i]))));
        }
    return image;
}

PreviewSize FitPreview(int imageWidth, int imageHeight, int availableWidth, int availableHeight) {
    if (imageWidth <= 0 || imageHeight <= 0)
        return {};
    const double a = static_cast<double>(imageWidth) / imageHeight;
    const int heightForWidth = static_cast<int>(availableWidth / a);
    const int widthForHeight = static_cast<int>(a * availableHeight);
    // For 400 x 300 in 200 x 200, widthForHeight is 266, which is too wide, so the result is 200 x
    // 150. Truncation can bring a side of a very thin image to 0.
    if (availableWidth < widthForHeight)
        return {availableWidth, heightForWidth};
    return {widthForHeight, availableHeight};
}

} // namespace q7
