#include "platform/StandardFolders.h"

#include <QStandardPaths>

namespace q7 {
namespace {

std::string Location(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty())
        return {};
    return folder.endsWith('/') ? folder.toStdString() : (folder + '/').toStdString();
}

} // namespace

std::string DocumentsFolder() {
    return Location(QStandardPaths::DocumentsLocation);
}

std::string PicturesFolder() {
    return Location(QStandardPaths::PicturesLocation);
}

} // namespace q7
