#pragma once
// A module of ours loaded by file name from a list of folders, through its one entry
// point: the part of a program that needs a large library (Qt Gui for pictures, the
// sound libraries) is loaded only when it is first used, so that the program starts
// without them.

#include "link/Result.h"

#include <string>
#include <vector>

namespace q7 {

class LoadedModule {
  public:
    // The first folder (each ending in a separator) whose `file` loads and has `entry`
    // wins. The failure says why the last one tried did not.
    static Result<LoadedModule> Load(const std::vector<std::string>& folders,
                                     const std::string& file, const char* entry);
    LoadedModule(LoadedModule&& other) noexcept;
    LoadedModule& operator=(LoadedModule&& other) noexcept;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    // Unloads the module: whatever its entry made must be gone by then.
    ~LoadedModule();

    void* Entry() const { return m_entry; }

  private:
    LoadedModule(void* handle, void* entry) : m_handle(handle), m_entry(entry) {}
    void* m_handle = nullptr;
    void* m_entry = nullptr;
};

// Where our modules lie: beside the executable in a build folder, in ../lib/q7trellon/
// once installed.
std::vector<std::string> ModuleFolders(const std::string& toolFolder);

} // namespace q7
