#pragma once
// The system's folders for this user and this executable, each ending in '/'. Which of
// them holds a file is decided in the core (LocateRomList, ScriptFolder); these only
// say where the folders are.

#include <string>
#include <string_view>

namespace q7 {

// The executable's folder (the bundled ROM images lie below it).
std::string ToolFolder();
// The user's configuration folder of this application; empty when the system has none.
std::string UserConfigFolder();
// The user's documents and pictures folders; empty when the system has none. (These two
// come with Qt: only the window asks for them.)
std::string DocumentsFolder();
std::string PicturesFolder();

// The parts of UserConfigFolder, for the tests: the folder for those values of
// XDG_CONFIG_HOME and HOME (null when unset), and a path with "." and ".." taken out,
// repeated and trailing separators dropped, as the window's Qt tidies the home folder.
std::string ConfigFolderFor(const char* xdgConfigHome, const char* home);
std::string CleanFolderPath(std::string_view path);

} // namespace q7
