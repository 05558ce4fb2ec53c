#include "platform/ToneModule.h"

#include <chrono>
#include <thread>

#include <dlfcn.h>

namespace q7 {

LoadedToneOutput::LoadedToneOutput(std::vector<std::string> folders)
    : m_folders(std::move(folders)) {}

LoadedToneOutput::~LoadedToneOutput() {
    // The output's code lives in the module: it goes before the module does.
    m_output.reset();
    if (m_handle != nullptr)
        ::dlclose(m_handle);
}

void LoadedToneOutput::Load() {
    m_tried = true;
    for (const std::string& folder : m_folders) {
        const std::string path = folder + kToneModuleFile;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            m_error = why != nullptr ? why : path;
            continue;
        }
        using Make = ToneGenerator* (*)();
        const auto make = reinterpret_cast<Make>(::dlsym(handle, kToneModuleEntry));
        if (make == nullptr) {
            m_error = path + ": no entry point " + kToneModuleEntry;
            ::dlclose(handle);
            continue;
        }
        m_handle = handle;
        m_output.reset(make());
        m_error.clear();
        return;
    }
}

void LoadedToneOutput::Tone(int frequencyHz, int ms) {
    if (!m_tried)
        Load();
    if (m_output) {
        m_output->Tone(frequencyHz, ms);
        return;
    }
    // Silent, but a note keeps its length as on the module.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::vector<std::string> ToneModuleFolders(const std::string& toolFolder) {
    return {toolFolder, toolFolder + "../lib/q7trellon/"};
}

} // namespace q7
