/*
 * Stores the window's settings as section/key entries in one INI file, opening a fresh QSettings
 * for each read or write, so the object itself caches nothing. Value and SetValue carry the single
 * settings, while Link and SetLink open the file once for their three keys. Each of these four
 * checks Enabled first: without a folder, reads give their fallback and writes do nothing.
 */
#include "ui/WindowMemory.h"

#include <QDir>
#include <QSettings>

namespace q7::ui {

QString WindowMemory::FilePath() const {
    return m_folder.isEmpty() ? QString() : m_folder + "Window.ini";
}

RememberedLink WindowMemory::Link() const {
    if (!Enabled())
        return {};
    const QSettings s(FilePath(), QSettings::IniFormat);
    return {s.value("Link/port").toString(), s.value("Link/byId").toString(),
            s.value("Link/speed").toString()};
}

void WindowMemory::SetLink(const RememberedLink& link) {
    if (!Enabled())
        return;
    // On a first run the folder may not exist yet; mkpath creates it with its parents and is
    // harmless when it is there.
    QDir().mkpath(m_folder);
    // QSettings writes through a temporary file and renames it: never half a file.
    QSettings s(FilePath(), QSettings::IniFormat);
    s.setValue("Link/port", link.port);
    s.setValue("Link/byId", link.byId);
    s.setValue("Link/speed", link.speed);
}

bool WindowMemory::ShowTimes() const {
    return Value("Log/timestamps", false).toBool();
}

void WindowMemory::SetShowTimes(bool show) {
    SetValue("Log/timestamps", show);
}

bool WindowMemory::WholeZoom() const {
    return Value("Screen/wholeZoom", false).toBool();
}

void WindowMemory::SetWholeZoom(bool on) {
    SetValue("Screen/wholeZoom", on);
}

QVariant WindowMemory::Value(const QString& key, const QVariant& fallback) const {
    if (!Enabled())
        return fallback;
    return QSettings(FilePath(), QSettings::IniFormat).value(key, fallback);
}

void WindowMemory::SetValue(const QString& key, const QVariant& value) {
    if (!Enabled())
        return;
    QDir().mkpath(m_folder);
    QSettings(FilePath(), QSettings::IniFormat).setValue(key, value);
}

int WindowMemory::ReconnectSeconds() const {
    const int seconds = Value("Link/reconnectSeconds", 0).toInt();
    // The file can be edited by hand: text that is no number becomes 0 in toInt, and a negative
    // count such as -5 is read as 0 too.
    return seconds > 0 ? seconds : 0;
}

void WindowMemory::SetReconnectSeconds(int seconds) {
    SetValue("Link/reconnectSeconds", seconds);
}

} // namespace q7::ui
