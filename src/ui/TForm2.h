#pragma once
// "Settings": the ROM image list, the four simulation switches and the start sector
// of the screen transfers. Only the ROM list is kept between runs ("RomList.txt").

#include "connection/RomList.h"
#include "link/Engine.h"
#include "link/Result.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace q7::ui {

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    // toolFolder ends in a separator. The switches show `settings` (which start at the
    // SimSettings defaults) and are written into it whenever they change. A list that is
    // there but cannot be read is reported through prompts, and the default entry is used.
    TForm2(SimSettings& settings, Prompts& prompts, const std::string& toolFolder,
           QWidget* parent = nullptr);
    ~TForm2() override;

    // The image opening a link loads.
    std::string FirstRom() const;
    const RomListState& List() const { return m_list; }
    // Where the list is written (it may have been read from the tool folder).
    std::string RomListPath() const { return m_romListPath; }
    std::string ToolFolder() const { return m_toolFolder; }

    // Before showing: the list and "..." only while no link is open; the start-sector
    // field shows the start sector.
    void Prepare(bool linkClosed);
    // Prepare and show modally ("Settings" button).
    void ShowSettings(bool linkClosed);
    // The "Simulate commands on PC" switch was turned off by a failed ROM load.
    void SyncFromSettings();
    // The first ten entries to "RomList.txt"; its folder is made when missing. A list
    // that could not be read is not replaced by the default entry alone.
    Status SaveRomList();
    // When the tool ends: saves the list once, a failure shown through prompts. The
    // destructor does it when nobody has.
    void FormDestroy();

    // Puts `path` at the top of the list, as choosing it with "..." does (an entry
    // already there moves up instead of being added twice).
    void UseRom(const std::string& path);

    // Handlers, public for the window and the tests.
    void BrowseClick();
    void RomListExit();
    void OkClick();
    void CancelClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowList();

    SimSettings& m_settings;
    Prompts& m_prompts;
    std::string m_toolFolder;
    std::string m_romListPath;
    RomListState m_list;
    // The list read could not be used: the entries it was replaced with.
    std::optional<std::vector<std::string>> m_unreadListEntries;
    bool m_saved = false;

    QComboBox* m_rom = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_simulate = nullptr;
    QCheckBox* m_simObject = nullptr;
    QCheckBox* m_simCopy = nullptr;
    QCheckBox* m_simVideo = nullptr;
    QSpinBox* m_startSector = nullptr;
};

} // namespace q7::ui
