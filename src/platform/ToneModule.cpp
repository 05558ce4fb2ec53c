#include "platform/ToneModule.h"

#include <chrono>
#include <thread>

namespace q7 {

LoadedToneOutput::LoadedToneOutput(std::vector<std::string> folders)
    : m_folders(std::move(folders)) {}

LoadedToneOutput::~LoadedToneOutput() {
    // The output's code lives in the module: it goes before the module does.
    m_output.reset();
    m_module.reset();
}

void LoadedToneOutput::Load() {
    m_tried = true;
    Result<LoadedModule> module = LoadedModule::Load(m_folders, kToneModuleFile, kToneModuleEntry);
    if (!module) {
        m_error = module.Message();
        return;
    }
    using Make = ToneGenerator* (*)();
    const auto make = reinterpret_cast<Make>(module->Entry());
    m_module.emplace(std::move(*module));
    m_output.reset(make());
    m_error.clear();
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

} // namespace q7
