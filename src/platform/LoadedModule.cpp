/*
 * Loads a shared library from the first folder where it both opens and has the wanted entry point,
 * and owns the handle until destruction. Moving hands over handle and entry together, so one
 * object closes the library.
 */
#include "platform/LoadedModule.h"

#include <utility>

#include <dlfcn.h>

namespace q7 {

Result<LoadedModule> LoadedModule::Load(const std::vector<std::string>& folders,
                                        const std::string& file, const char* entry) {
    std::string why = file + ": no folder to look in";
    for (const std::string& folder : folders) {
        const std::string path = folder + file;
        // RTLD_NOW resolves undefined symbols here, so a library lacking one fails now and the
        // next folder is tried.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = ::dlerror();
            why = error != nullptr ? error : path + ": cannot be loaded";
            continue;
        }
        void* found = ::dlsym(handle, entry);
        if (found == nullptr) {
            why = path + ": no entry point " + entry;
            ::dlclose(handle);
            continue;
        }
        return LoadedModule(handle, found);
    }
    // Carries the reason from the last folder tried; earlier ones are overwritten.
    return Fail(why);
}

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_entry(std::exchange(other.m_entry, nullptr)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
    if (this != &other) {
        if (m_handle != nullptr)
            ::dlclose(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_entry = std::exchange(other.m_entry, nullptr);
    }
    return *this;
}

LoadedModule::~LoadedModule() {
    if (m_handle != nullptr)
        ::dlclose(m_handle);
}

std::vector<std::string> ModuleFolders(const std::string& toolFolder) {
    // Load joins folder and file without a separator, so toolFolder must end in a slash.
    return {toolFolder, toolFolder + "../lib/q7trellon/"};
}

} // namespace q7
