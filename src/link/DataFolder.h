#pragma once
// Where the data that ships with the tool lies (the ROM images in Disp/H/, the demo in
// Demo/): beside the executables in a build folder or an unpacked copy, or in
// share/q7trellon/ beside the bin/ folder of an installed copy. Every user of bundled
// data finds it through DataFolder.

#include <string>
#include <string_view>

namespace q7 {

// The folder below the installation prefix that holds the data of an installed copy.
inline constexpr std::string_view kInstalledDataFolder = "share/q7trellon/";
inline constexpr std::string_view kBundledDemo = "Demo/demo.Q7ScrpObj";

// toolFolder itself when it holds Disp/H/ or Demo/; else toolFolder/../share/q7trellon/
// when that exists; else toolFolder. Ends in '/' (unless toolFolder is empty).
std::string DataFolder(const std::string& toolFolder);

// True for an installed copy: the data lies in share/q7trellon/, not beside the
// executables. Its program folder is the system's, so the user's files (the ROM list,
// the script folder) never go there, even for a user who could write to it.
bool InstalledCopy(const std::string& toolFolder);

// The demo script object that ships with the tool for a module of `deviceClass`: one
// for each class that draws (0, 1, 2); the class-0 demo for any other.
std::string BundledDemoPath(const std::string& toolFolder, int deviceClass = 0);

} // namespace q7
