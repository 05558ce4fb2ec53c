// The entry point of the loadable picture services (PictureModule.h).

#include "platform/PictureModule.h"
#include "platform/QtImageFiles.h"
#include "platform/QtPictureLoader.h"

namespace {

// Both services are members, so the references handed out are valid only while this object lives.
class QtPictureServices : public q7::PictureServices {
  public:
    q7::ImageFiles& Images() override { return m_images; }
    q7::PictureLoader& Pictures() override { return m_pictures; }

  private:
    q7::QtImageFiles m_images;
    q7::QtPictureLoader m_pictures;
};

} // namespace

// Name and signature must match kPictureModuleEntry and the cast in LoadedPictures::Services().
extern "C" __attribute__((visibility("default"))) q7::PictureServices* q7_make_picture_services() {
    return new QtPictureServices();
}
