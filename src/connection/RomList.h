#pragma once
// The remembered ROM image paths ("RomList.txt"): the first entry is the image that
// opening a link loads.

#include "link/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace q7 {

inline constexpr std::size_t kRomListKept = 10;
inline constexpr std::string_view kRomListName = "RomList.txt";

// The first-run entry: the bundled image beside the executable (BundledRomPath).
std::string DefaultRomEntry(const std::string& toolFolder);
// The list of a first run: the default entry, then every other ROM image bundled in its
// folder, by name. Only the default entry when that folder holds no other image.
std::vector<std::string> FirstRunRomEntries(const std::string& toolFolder);

// One path per line; CR LF, LF or CR end a line, blank lines are skipped.
std::vector<std::string> ParseRomList(std::string_view text);
// The entries of the list at path; no file there is an empty list. A list, not a dump:
// only its first MiB is read. A file that is there but cannot be read fails.
Result<std::vector<std::string>> ReadRomList(const std::string& path);
// The first ten entries, each followed by CR LF.
std::string RomListText(const std::vector<std::string>& entries);

// Where "RomList.txt" is read from and written to. Folders end in a separator.
// Beside the executable while the tool folder can be written to and is not an installed
// copy's (InstalledCopy: the system's program folder). Otherwise the user's configuration
// folder takes the writes, and the reads as soon as it holds a list; until then the list
// shipped beside the executable is read. Without a configuration folder everything stays
// beside the executable.
struct RomListFiles {
    std::string read;
    std::string write;
};
RomListFiles ChooseRomListFiles(const std::string& toolFolder, bool toolFolderWritable,
                                const std::string& configFolder, bool configListExists);
// The same, looking at the folders: the window, its settings dialog and the runner all
// find the list here. configFolder may be empty (the system has none); it need not exist.
RomListFiles LocateRomList(const std::string& toolFolder, const std::string& configFolder);

struct RomListState {
    std::vector<std::string> entries;
    int selected = -1;
};

// Moves entry `index` to the first position and selects it.
void MoveToTop(RomListState& list, int index);
// A file chosen with "...": appended, moved to the top and selected.
void AddChosenFile(RomListState& list, const std::string& path);
// The list loses focus with `editText` in its edit field: a text that differs from
// the selected entry's (an empty one when nothing is selected) becomes a new entry,
// selected when nothing was; then the selected entry moves to the top.
void LeaveRomList(RomListState& list, const std::string& editText);

} // namespace q7
