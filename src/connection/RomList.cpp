#include "connection/RomList.h"

namespace q7 {

std::string DefaultRomEntry(const std::string& toolFolder) {
    return toolFolder + "Disp/H/Dv-128-K1.Q7Rom";
}

RomListFiles ChooseRomListFiles(const std::string& toolFolder, bool toolFolderWritable,
                                const std::string& configFolder, bool configListExists) {
    const std::string beside = toolFolder + std::string(kRomListName);
    if (toolFolderWritable || configFolder.empty())
        return {beside, beside};
    const std::string config = configFolder + std::string(kRomListName);
    return {configListExists ? config : beside, config};
}

std::vector<std::string> ParseRomList(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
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
    if (editText != selectedText) {
        list.entries.push_back(editText);
        if (!hasSelection)
            list.selected = static_cast<int>(list.entries.size()) - 1;
    }
    if (list.selected > 0)
        MoveToTop(list, list.selected);
}

} // namespace q7
