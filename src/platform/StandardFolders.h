#pragma once
// The system's folders for this user and this executable, each ending in '/'. Which of
// them holds a file is decided in the core (LocateRomList, ScriptFolder); these only
// say where the folders are.

#include <string>

namespace q7 {

// The executable's folder (the bundled ROM images lie below it).
std::string ToolFolder();
// The user's configuration folder of this application; empty when the system has none.
std::string UserConfigFolder();
// The user's documents and pictures folders; empty when the system has none.
std::string DocumentsFolder();
std::string PicturesFolder();

} // namespace q7
