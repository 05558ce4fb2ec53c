/*
 * Finds the bundled data by probing for folders on each call, with nothing cached. InstalledCopy
 * and BundledDemoPath both build on DataFolder's answer.
 */
#include "link/DataFolder.h"

#include <filesystem>
#include <system_error>

namespace q7 {
namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// With the error code, a path that can't be examined counts as no folder instead of throwing.
bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

} // namespace

std::string DataFolder(const std::string& toolFolder) {
    std::string tool = WithSlash(toolFolder);
    if (tool.empty())
        return tool;
    // The closing slash matters below: the first parent_path only strips it, the second drops bin,
    // so /usr/bin/ leads to /usr/share/q7trellon/.
    const fs::path here(tool);
    if (IsFolder(here / "Disp" / "H") || IsFolder(here / "Demo"))
        return tool;
    // bin/ of an installed copy: the data lies in the prefix's share/ folder.
    const fs::path installed =
        (here.parent_path().parent_path() / std::string(kInstalledDataFolder)).lexically_normal();
    if (IsFolder(installed))
        return WithSlash(installed.string());
    return tool;
}

bool InstalledCopy(const std::string& toolFolder) {
    // Both sides need the slash, or a folder given without one would pass for an installed copy.
    return !toolFolder.empty() && DataFolder(toolFolder) != WithSlash(toolFolder);
}

std::string BundledDemoPath(const std::string& toolFolder, int deviceClass) {
    if (deviceClass == 1 || deviceClass == 2)
        return DataFolder(toolFolder) + "Demo/demo-class" + std::to_string(deviceClass) +
               ".Q7ScrpObj";
    return DataFolder(toolFolder) + std::string(kBundledDemo);
}

} // namespace q7
