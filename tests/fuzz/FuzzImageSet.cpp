// Image-set index and entries on any bytes: the index text up to the first NUL, the
// ".vxi" bytes behind it.
#include "FuzzTarget.h"
#include "pictures/ImageSet.h"

#include <algorithm>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* split = std::find(data, data + size, 0);
    const std::string_view text(reinterpret_cast<const char*>(data),
                                static_cast<std::size_t>(split - data));
    const std::span<const std::uint8_t> vxi =
        split == data + size ? std::span<const std::uint8_t>{}
                             : std::span<const std::uint8_t>(split + 1, data + size);
    q7::MemoryByteSource source(vxi);
    std::vector<std::uint64_t> offsets{0};
    if (const auto index = q7::ParseImageSetIndex(text))
        for (const q7::IndexEntry& entry : q7::SortedEntries(index->entries))
            offsets.push_back(entry.offset);
    offsets.resize(std::min<std::size_t>(offsets.size(), 4));
    for (std::uint64_t offset : offsets) {
        const auto entry = q7::ReadImageSetEntry(source, offset);
        if (!entry)
            continue;
        // Filling the largest images takes long and tells nothing new about the reads.
        if (entry->imageBytes > (1u << 20))
            continue;
        for (int n : {1, entry->count}) {
            const q7::ImageSetImage image = q7::ReadImageSetImage(source, *entry, n);
            if (image.picture.width != entry->width || image.picture.height != entry->height)
                __builtin_trap();
        }
    }
    return 0;
}
