#pragma once
// "Settings": the ROM image list, the four simulation switches and the start sector
// of the screen transfers. Only the ROM list is kept between runs ("RomList.txt").

#include "connection/RomList.h"
#include "link/Engine.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace q7::ui {

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    // toolFolder ends in a separator. The switches start at their defaults and are
    // written into `settings` whenever they change.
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
    // The first ten entries to "RomList.txt" (also done when the dialog goes).
    bool SaveRomList(std::string& error);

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
