/*
 * Chooses a ROM image from the default image's folder when the one in use does not match the
 * connected module. Both sides are reduced to a RomPanel and only that triple is compared, so
 * revisions play no part. BundledRomOffer gathers and sorts the candidates, then loads them one by
 * one until the model's own image is met or the list ends.
 */
#include "connection/BundledRomOffer.h"

#include "connection/IdentifyDevice.h"
#include "sim/Resolution.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace q7 {

namespace fs = std::filesystem;

namespace {

// The casts are needed because tolower is undefined for negative values other than EOF, which a
// plain char can hold.
bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool NamedAfterAModel(std::string_view stem) {
    return std::ranges::any_of(KnownModels(),
                               [stem](const KnownModel& m) { return SameName(stem, m.name); });
}

} // namespace

RomPanel PanelOfRom(const RomImage& rom) {
    if (!rom.isLoaded)
        return {};
    // Byte 0 of the version reply is the type's low byte.
    return {rom.deviceType & 0xFF, ResolutionFromCode(rom.hResCode),
            ResolutionFromCode(rom.vResCode)};
}

RomPanel PanelOfModule(const LinkState& link) {
    return {link.deviceType, link.horizontalResolution, link.verticalResolution};
}

std::string PanelText(const RomPanel& panel) {
    const auto side = [](int pixels) {
        return pixels < 0 ? std::string("?") : std::to_string(pixels);
    };
    return side(panel.horizontal) + " x " + side(panel.vertical);
}

std::optional<RomOffer> BundledRomOffer(const LinkState& link, const RomImage& inUse,
                                        const std::string& toolFolder) {
    if (!link.deviceConnected || (link.deviceType != 0 && link.deviceType != 1))
        return std::nullopt;
    const RomPanel module = PanelOfModule(link);
    // An image that is not loaded has a panel of all -1, so it cannot equal a module that passes
    // the two range tests, and an offer can still follow.
    if (module.horizontal < 0 || module.vertical < 0 || PanelOfRom(inUse) == module)
        return std::nullopt;

    const fs::path folder = fs::path(BundledRomPath(toolFolder, kDefaultRomName)).parent_path();
    std::vector<fs::path> images;
    std::error_code ec;
    // A folder that cannot be opened yields an end iterator, not an exception, so the list stays
    // empty and nothing is offered.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".Q7Rom" && it->is_regular_file(ec))
            images.push_back(it->path());
    std::sort(images.begin(), images.end());

    const std::string model = ModelName(link);
    std::optional<fs::path> chosen;
    for (const fs::path& image : images) {
        const std::string stem = image.stem().string();
        const bool named = NamedAfterAModel(stem);
        const bool ours = !model.empty() && SameName(stem, model);
        if (named && !ours)
            continue;
        RomImage rom;
        if (!load_Rom(image.string(), rom) || PanelOfRom(rom) != module)
            continue;
        // The first fitting image is kept as a fallback, and the model's own replaces it whenever
        // it turns up. With A.Q7Rom and Dv-128-K1.Q7Rom both fitting a Dv-128-K1, A is chosen
        // first and then replaced.
        if (ours || !chosen)
            chosen = image;
        if (ours)
            break;
    }
    if (!chosen)
        return std::nullopt;
    return RomOffer{chosen->string(), module};
}

std::string ModuleKey(const LinkState& link) {
    return std::to_string(link.deviceType) + "-" + std::to_string(link.hardwareRevision) + "-" +
           std::to_string(link.firmwareRevision) + "-" + std::to_string(link.horizontalResolution) +
           "x" + std::to_string(link.verticalResolution);
}

} // namespace q7
