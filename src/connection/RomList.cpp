/*
 * Keeps the list of ROM image paths: finds the file, parses and formats its text, and reorders the
 * entries as the user picks them. LocateRomList examines the folders and leaves the decision to
 * ChooseRomListFiles, which touches no disk. The editing functions share RomListState and go
 * through MoveToTop, so the chosen image ends up first.
 */
#include "connection/RomList.h"

#include "link/DataFolder.h"
#include "link/WholeFile.h"
#include "sim/RomImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace q7 {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRomListReadLimit = std::size_t{1} << 20;

} // namespace

std::string DefaultRomEntry(const std::string& toolFolder) {
    return BundledRomPath(toolFolder, kDefaultRomName);
}

std::vector<std::string> FirstRunRomEntries(const std::string& toolFolder) {
    std::vector<std::string> entries{DefaultRomEntry(toolFolder)};
    const fs::path folder = fs::path(entries.front()).parent_path();
    std::vector<std::string> names;
    std::error_code ec;
    // A failing is_regular_file only skips its file: increment sets ec anew before the loop
    // condition reads it. A missing folder gives no names at all.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        if (file.extension() == ".Q7Rom" && file.filename().string() != kDefaultRomName &&
            it->is_regular_file(ec))
            names.push_back(file.filename().string());
    }
    // Directory order is unspecified, so sorting makes the list repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        entries.push_back(BundledRomPath(toolFolder, name));
    return entries;
}

Result<std::vector<std::string>> ReadRomList(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec))
        return std::vector<std::string>{};
    // Checked before the open, because opening something like a FIFO for reading can block.
    if (const Status regular = CheckRegularFile(path); !regular)
        return Fail(regular.Message());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail("Cannot open " + path + ": " + std::strerror(errno));
    std::string text(kRomListReadLimit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is normal here; only badbit
    // counts as a read error.
    if (in.bad())
        return Fail("Cannot read " + path + ": " + std::strerror(errno));
    // Cuts the buffer to the bytes really read, or the unused zeros would be parsed as part of an
    // entry.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ParseRomList(text);
}

RomListFiles LocateRomList(const std::string& toolFolder, const std::string& configFolder) {
    const bool toolWritable = !InstalledCopy(toolFolder) && FolderWritable(toolFolder);
    std::string config = configFolder;
    // ChooseRomListFiles joins folder and name without a separator, so one is added here.
    // toolFolder must already end in one.
    if (!config.empty() && config.back() != '/')
        config += '/';
    std::error_code ec;
    const bool configListExists =
        !toolWritable && !config.empty() && fs::exists(config + std::string(kRomListName), ec);
    return ChooseRomListFiles(toolFolder, toolWritable, config, configListExists);
}

RomListFiles ChooseRomListFiles(const std::string& toolFolder, bool toolFolderWritable,
                                const std::string& configFolder, bool configListExists) {
    const std::string beside = toolFolder + std::string(kRomListName);
    if (toolFolderWritable || configFolder.empty())
        return {beside, beside};
    const std::string config = configFolder + std::string(kRomListName);
    // Until the first write creates the user's list, reading and writing use different files.
    return {configListExists ? config : beside, config};
}

std::vector<std::string> ParseRomList(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // For "a\r\n\r\nb" the starts are 0, 3 and 5, giving "a", a skipped blank and "b". The last
    // line needs no line end: start then becomes size + 1 and stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            entries.emplace_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return entries;
}

std::string RomListText(const std::vector<std::string>& entries) {
    std::string text;
    for (std::size_t i = 0; i < entries.size() && i < kRomListKept; ++i) {
        text += entries[i];
        text += "\r\n";
    }
    return text;
}

void MoveToTop(RomListState& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.entries.size()))
        return;
    // Moved out before the erase, which destroys that element. An index out of range has already
    // returned with list and selection unchanged.
    std::string entry = std::move(list.entries[static_cast<std::size_t>(index)]);
    list.entries.erase(list.entries.begin() + index);
    list.entries.insert(list.entries.begin(), std::move(entry));
    list.selected = 0;
}

void AddChosenFile(RomListState& list, const std::string& path) {
    list.entries.push_back(path);
    MoveToTop(list, static_cast<int>(list.entries.size()) - 1);
}

void LeaveRomList(RomListState& list, const std::string& editText) {
    const bool hasSelection =
        list.selected >= 0 && list.selected < static_cast<int>(list.entries.size());
    const std::string selectedText =
        hasSelection ? list.entries[static_cast<std::size_t>(list.selected)] : std::string();
    // With entry 2 selected, a differing text is appended at the end and entry 2 still goes to the
    // top. With nothing selected, the new text takes the selection and goes to the top itself.
    if (editText != selectedText) {
        list.entries.push_back(editText);
        if (!hasSelection)
            list.selected = static_cast<int>(list.entries.size()) - 1;
    }
    // Neither 0 nor -1 needs a move.
    if (list.selected > 0)
        MoveToTop(list, list.selected);
}

} // namespace q7
