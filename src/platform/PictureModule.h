#pragma once
// The picture decoders, the PNG files and the metafile painter as a module loaded on the
// first picture, PNG screen or golden: they need Qt Gui (no display), which a program that
// never reads or writes a picture does not load. Without the module every such step
// fails with a message saying so; nothing else is affected.

#include "link/Result.h"
#include "pictures/Picture.h"
#include "platform/LoadedModule.h"
#include "runner/ImageFiles.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace q7 {

// What the module makes: both services, owned by the caller and deleted through the
// virtual destructor before the module is unloaded.
class PictureServices {
  public:
    virtual ~PictureServices() = default;
    virtual ImageFiles& Images() = 0;
    virtual PictureLoader& Pictures() = 0;
};

// The module's file name and its one entry point, extern "C", returning a new
// PictureServices.
inline constexpr const char* kPictureModuleFile = "libq7pictureio.so";
inline constexpr const char* kPictureModuleEntry = "q7_make_picture_services";

class LoadedPictures : public ImageFiles, public PictureLoader {
  public:
    // `folders`: where the module is looked for, in order, each ending in a separator.
    explicit LoadedPictures(std::vector<std::string> folders);
    ~LoadedPictures() override;
    LoadedPictures(const LoadedPictures&) = delete;
    LoadedPictures& operator=(const LoadedPictures&) = delete;

    Result<RgbImage> ReadPng(const std::string& path) override;
    Status WritePng(const std::string& path, const RgbImage& image) override;
    Result<Picture> Load(const std::string& path) override;

    // Why the module is missing (empty while it is loaded, or before the first use).
    const std::string& LoadError() const { return m_error; }

  private:
    PictureServices* Services();

    std::vector<std::string> m_folders;
    bool m_tried = false;
    std::optional<LoadedModule> m_module;
    std::unique_ptr<PictureServices> m_services;
    std::string m_error;
};

} // namespace q7
