#include "platform/StandardFolders.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace q7 {
namespace {

// The application's name, as the window gives it to Qt: its configuration folder is
// named after it.
constexpr const char* kApplicationName = "Q7 Trellon";

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string CleanFolderPath(std::string_view path) {
    if (path.empty())
        return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? "" : path.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        // Above the root is the root.
        if (part == ".." && absolute)
            continue;
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            out += '/';
        out += parts[i];
    }
    return out.empty() ? "." : out;
}

std::string ConfigFolderFor(const char* xdgConfigHome, const char* home) {
    std::string base = xdgConfigHome != nullptr ? xdgConfigHome : "";
    if (base.empty()) {
        // The home folder as written, tidied; none is the root.
        const std::string homePath = home != nullptr ? CleanFolderPath(home) : std::string();
        base = (homePath.empty() ? std::string(1, '/') : homePath) + "/.config";
    }
    return WithSeparator(base + "/" + kApplicationName);
}

std::string ToolFolder() {
    // The kernel's name of the running executable, links resolved.
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1);
}

std::string UserConfigFolder() {
    return ConfigFolderFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

} // namespace q7
