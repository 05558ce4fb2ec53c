#pragma once
// What the window remembers between runs in the user's configuration folder: the port
// and speed of the last successful Open, whether the log shows times, how the screen
// is magnified, and the other comforts of the window (its geometry, folders, ports). Without a
// configuration folder nothing is remembered.

#include <QString>
#include <QVariant>

namespace q7::ui {

struct RememberedLink {
    QString port;  // as opened: a device path, a typed path or "No Display"
    QString byId;  // the port's by-id link when it had one
    QString speed; // entry of the "Speed:" list
};

class WindowMemory {
  public:
    // folder ends in a separator; empty: remember nothing.
    explicit WindowMemory(QString folder) : m_folder(std::move(folder)) {}

    bool Enabled() const { return !m_folder.isEmpty(); }
    // Empty port when nothing was remembered yet (a first start).
    RememberedLink Link() const;
    void SetLink(const RememberedLink& link);
    bool ShowTimes() const;
    void SetShowTimes(bool show);
    // The magnified screen keeps to whole factors; off until the user turns it on.
    bool WholeZoom() const;
    void SetWholeZoom(bool on);

    // Any other remembered value, under its section/key name; `fallback` when nothing
    // was remembered or nothing can be.
    QVariant Value(const QString& key, const QVariant& fallback = {}) const;
    void SetValue(const QString& key, const QVariant& value);
    // How long to wait for a lost link that can come back before offering Reopen; 0:
    // offer Reopen at once.
    int ReconnectSeconds() const;
    void SetReconnectSeconds(int seconds);

    QString FilePath() const;

  private:
    QString m_folder;
};

} // namespace q7::ui
