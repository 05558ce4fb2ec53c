/*
 * Matches device paths with the by-id links that point at them. ReadByIdLinks resolves each link
 * to build the map, ByIdNameOf resolves the port the same way and looks it up, and filesystem
 * errors end in an empty or shorter result instead of an exception.
 */
#include "connection/PortNames.h"

#include <filesystem>
#include <system_error>

namespace q7 {

namespace fs = std::filesystem;

std::map<std::string, std::string> ReadByIdLinks(const std::string& folder) {
    std::map<std::string, std::string> links;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return links;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::path link = it->path();
        const fs::path target = fs::canonical(link, ec);
        if (ec) {
            ec.clear();
            continue; // the device went away under its link
        }
        // Two links to one device (by-id and a vendor's alias): the first name stays.
        links.emplace(target.string(), link.string());
    }
    return links;
}

std::string ByIdNameOf(const std::string& port, const std::string& folder) {
    if (port.empty())
        return {};
    std::error_code ec;
    const fs::path portPath(port);
    // A port given as a link is returned unchanged. Resolving it could bring back another link to
    // the same device.
    if (portPath.parent_path() == fs::path(folder) && fs::is_symlink(portPath, ec))
        return port;
    // Made canonical because the map's keys are; a plain string comparison would miss other
    // spellings of the path.
    const fs::path device = fs::canonical(portPath, ec);
    if (ec)
        return {};
    const auto links = ReadByIdLinks(folder);
    const auto found = links.find(device.string());
    return found == links.end() ? std::string{} : found->second;
}

std::string PortListText(const std::string& device, const std::string& byIdLink) {
    if (byIdLink.empty())
        return device;
    return device + "  (" + fs::path(byIdLink).filename().string() + ")";
}

} // namespace q7
