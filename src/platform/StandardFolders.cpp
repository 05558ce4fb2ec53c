/*
 * Turns Qt's folder lookups into std::string paths to which a file name can be appended directly.
 */
#include "platform/StandardFolders.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace q7 {
namespace {

std::string WithSeparator(const QString& folder) {
    // An unknown folder stays empty; adding the separator would turn it into "/", the root of the
    // file system.
    if (folder.isEmpty())
        return {};
    return folder.endsWith('/') ? folder.toStdString() : (folder + '/').toStdString();
}

std::string Location(QStandardPaths::StandardLocation location) {
    return WithSeparator(QStandardPaths::writableLocation(location));
}

} // namespace

std::string ToolFolder() {
    return WithSeparator(QCoreApplication::applicationDirPath());
}

std::string UserConfigFolder() {
    return Location(QStandardPaths::AppConfigLocation);
}

std::string DocumentsFolder() {
    return Location(QStandardPaths::DocumentsLocation);
}

std::string PicturesFolder() {
    return Location(QStandardPaths::PicturesLocation);
}

} // namespace q7
