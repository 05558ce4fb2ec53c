/*
 * Forwards picture calls to services that a loaded module makes. ReadPng, WritePng and Load all
 * begin with Services(), which attempts the load on its first call and keeps the outcome. When it
 * gives null, they fail with the path and the reason stored in m_error.
 */
#include "platform/PictureModule.h"

namespace q7 {

LoadedPictures::LoadedPictures(std::vector<std::string> folders) : m_folders(std::move(folders)) {}

LoadedPictures::~LoadedPictures() {
    // The services' code lives in the module: they go before it does.
    m_services.reset();
    m_module.reset();
}

PictureServices* LoadedPictures::Services() {
    if (!m_tried) {
        // Set before the attempt, so a failed load is not tried again: later calls get null and
        // the same m_error.
        m_tried = true;
        Result<LoadedModule> module =
            LoadedModule::Load(m_folders, kPictureModuleFile, kPictureModuleEntry);
        if (!module) {
            m_error = "Pictures cannot be read or written: the picture module did not load (" +
                      module.Message() + ")";
        } else {
            using Make = PictureServices* (*)();
            const auto make = reinterpret_cast<Make>(module->Entry());
            // Moved into the member before make() runs, so the module's code stays loaded after
            // the local `module` ends.
            m_module.emplace(std::move(*module));
            m_services.reset(make());
        }
    }
    return m_services.get();
}

Result<RgbImage> LoadedPictures::ReadPng(const std::string& path) {
    PictureServices* services = Services();
    if (services == nullptr)
        return Fail("Cannot read " + path + ": " + m_error);
    return services->Images().ReadPng(path);
}

Status LoadedPictures::WritePng(const std::string& path, const RgbImage& image) {
    PictureServices* services = Services();
    if (services == nullptr)
        return Fail("Cannot write " + path + ": " + m_error);
    return services->Images().WritePng(path, image);
}

Result<Picture> LoadedPictures::Load(const std::string& path) {
    PictureServices* services = Services();
    if (services == nullptr)
        return Fail("Cannot read " + path + ": " + m_error);
    return services->Pictures().Load(path);
}

} // namespace q7
