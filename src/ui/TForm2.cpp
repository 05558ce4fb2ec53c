/*
 * Runs a modal settings dialog around a ROM list held in memory and a settings object owned by the
 * caller. The constructor builds the widgets first and reads the list afterwards, so the code that
 * fills the combo box finds it ready. Changes to the entries go into m_list, and ShowList then
 * redraws the combo box from it, so m_list decides and the widget only shows. Check boxes write to
 * the settings as they are toggled, while the start sector waits for OK. The list goes to disk
 * through SaveRomList, at the latest when the dialog is destroyed.
 */
#include "ui/TForm2.h"

#include "link/WholeFile.h"
#include "platform/StandardFolders.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace q7::ui {

namespace {

// The state is set here, before the constructor connects the toggled signals, so building the
// dialog writes nothing back into the settings.
QCheckBox* SwitchBox(const char* name, const char* caption, bool on, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

} // namespace

TForm2::TForm2(SimSettings& settings, Prompts& prompts, const std::string& toolFolder,
               QWidget* parent)
    : QDialog(parent), m_settings(settings), m_prompts(prompts), m_toolFolder(toolFolder) {
    setObjectName("TForm2");
    setWindowTitle("Settings");

    auto* layout = new QVBoxLayout(this);
    auto* romRow = new QHBoxLayout;
    auto* romLabel = new QLabel("Rom Image", this);
    m_rom = new QComboBox(this);
    m_rom->setObjectName("ComboBoxRom");
    m_rom->setEditable(true);
    // Qt would otherwise add typed text as an item by itself on Enter, and the box would hold an
    // entry that m_list lacks. Typed text enters the list through RomListExit instead.
    m_rom->setInsertPolicy(QComboBox::NoInsert);
    m_rom->setMaxVisibleItems(12);
    m_rom->setMinimumWidth(460);
    m_rom->installEventFilter(this);
    // The box must already be editable here, because lineEdit() is null otherwise. The filter sits
    // on both the box and its edit field, as eventFilter accepts a focus loss from either.
    m_rom->lineEdit()->installEventFilter(this);
    m_browse = new QPushButton("...", this);
    m_browse->setObjectName("ButtonBrowse");
    m_browse->setMaximumWidth(32);
    romRow->addWidget(romLabel);
    romRow->addWidget(m_rom, 1);
    romRow->addWidget(m_browse);
    layout->addLayout(romRow);
    layout->addWidget(new QLabel("The ROM image will be used for all Fonts", this));
    layout->addWidget(new QLabel(
        "If Trellon is opened in no Display mode the display parameters will also be used from "
        "the ROM",
        this));

    auto* simulation = new QGroupBox("Simulation", this);
    simulation->setObjectName("GroupSimulation");
    auto* simLayout = new QVBoxLayout(simulation);
    m_simulate = SwitchBox("CheckBoxSimulate", "Simulate commands on PC, if possible",
                           m_settings.simulate, simulation);
    m_simObject =
        SwitchBox("CheckBoxSimDisplayObject", "Simulate Display Object by reading uSD (Slow) ",
                  m_settings.simDisplayObject, simulation);
    m_simCopy = SwitchBox("CheckBoxSimCopyMc", "Simulate Copy MC to Screen by reading uSD (Slow)",
                          m_settings.simCopyMcToScreen, simulation);
    m_simVideo = SwitchBox("CheckBoxSimVideo", "Simulate Display Video by reading uSD (Very slow)",
                           m_settings.simVideo, simulation);
    for (QCheckBox* box : {m_simulate, m_simObject, m_simCopy, m_simVideo})
        simLayout->addWidget(box);
    layout->addWidget(simulation);

    auto* sectorRow = new QHBoxLayout;
    auto* sectorText = new QLabel(
        "Load from display needs to save the screen to uSD first before it can load it onto "
        "the screen. Please specify a starting sector to write to on the uSD card",
        this);
    sectorText->setWordWrap(true);
    m_startSector = new QSpinBox(this);
    m_startSector->setObjectName("SpinEditStartSector");
    m_startSector->setRange(INT_MIN, INT_MAX); // no bounds of its own
    m_startSector->setMinimumWidth(110);
    sectorRow->addWidget(sectorText, 1);
    sectorRow->addWidget(m_startSector);
    layout->addLayout(sectorRow);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("ButtonOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("ButtonCancel");
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_simulate, &QCheckBox::toggled, this, [this](bool on) { m_settings.simulate = on; });
    connect(m_simObject, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.simDisplayObject = on; });
    connect(m_simCopy, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.simCopyMcToScreen = on; });
    connect(m_simVideo, &QCheckBox::toggled, this, [this](bool on) { m_settings.simVideo = on; });
    // activated is sent for the user's choice only, not for setCurrentIndex, so redrawing in
    // ShowList cannot change the selection through this handler.
    connect(m_rom, &QComboBox::activated, this, [this](int index) { m_list.selected = index; });
    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelClick(); });

    const RomListFiles files = LocateRomList(m_toolFolder, UserConfigFolder());
    // The list may be read from one place and written to another, so the write path is the one
    // kept for SaveRomList.
    m_romListPath = files.write;
    Result<std::vector<std::string>> read = ReadRomList(files.read);
    // Taken before the entries are moved out of the result.
    const bool listRead = static_cast<bool>(read);
    if (listRead)
        m_list.entries = std::move(read).Value();
    else
        m_prompts.Message(read.Message());
    // Covers a failed read as well as a list that was read but has no entries.
    if (m_list.entries.empty())
        m_list.entries = FirstRunRomEntries(m_toolFolder);
    // Remembered for a failed read only. SaveRomList compares against this copy; a list that was
    // read but empty leaves it unset, so the first-run entries are then written like any others.
    if (!listRead)
        m_unreadListEntries = m_list.entries;
    m_list.selected = 0;
    ShowList();
}

// The save may report through m_prompts, so the prompts object must outlive the dialog.
TForm2::~TForm2() {
    FormDestroy();
}

// An earlier SaveRomList call counts as the save even if it failed, so the destructor does not try
// again.
void TForm2::FormDestroy() {
    if (m_saved)
        return;
    if (const Status saved = SaveRomList(); !saved)
        m_prompts.Message(saved.Message());
}

// Takes the top entry, not the selected one: a file counts for the next link once it is at the
// top. An empty list gives an empty string.
std::string TForm2::FirstRom() const {
    return m_list.entries.empty() ? std::string() : m_list.entries.front();
}

void TForm2::ShowList() {
    const QSignalBlocker block(m_rom);
    m_rom->clear();
    for (const std::string& entry : m_list.entries)
        m_rom->addItem(QString::fromStdString(entry));
    // Adding to an empty combo box makes its first item current, so the index has to be set after
    // filling, also when it is -1 for no selection.
    m_rom->setCurrentIndex(m_list.selected);
    if (m_list.selected < 0)
        m_rom->setEditText({});
}

void TForm2::Prepare(bool linkClosed) {
    m_rom->setEnabled(linkClosed);
    m_browse->setEnabled(linkClosed);
    // Refilled on each showing, so a number typed before Cancel does not come back.
    m_startSector->setValue(static_cast<int>(m_settings.startSector));
    SyncFromSettings();
}

void TForm2::ShowSettings(bool linkClosed) {
    Prepare(linkClosed);
    exec();
}

void TForm2::SyncFromSettings() {
    // Keeps the toggled handler from writing the value straight back into the settings it came
    // from.
    const QSignalBlocker a(m_simulate);
    m_simulate->setChecked(m_settings.simulate);
}

Status TForm2::SaveRomList() {
    // Set before the early return, so leaving an unreadable list alone also counts as done. If the
    // replacement was one entry and nothing changed, both lists are equal and no file is written;
    // once UseRom adds a second entry they differ and the file is replaced.
    m_saved = true;
    // Nothing the user chose would replace a list that is only unreadable.
    if (m_unreadListEntries && *m_unreadListEntries == m_list.entries)
        return Success();
    const QString folder = QFileInfo(QString::fromStdString(m_romListPath)).absolutePath();
    QDir().mkpath(folder); // the configuration folder of a first run; WriteFileWhole reports
    return WriteFileWhole(m_romListPath, RomListText(m_list.entries));
}

// The path is compared as exact text. With entries A, B, C and path C, the distance from the start
// is 2, and MoveToTop gets index 2.
void TForm2::UseRom(const std::string& path) {
    const auto at = std::find(m_list.entries.begin(), m_list.entries.end(), path);
    if (at != m_list.entries.end())
        MoveToTop(m_list, static_cast<int>(at - m_list.entries.begin()));
    else
        AddChosenFile(m_list, path);
    ShowList();
}

void TForm2::BrowseClick() {
    std::string folder;
    // After typing, selected can be -1; the folder then stays empty instead of indexing outside
    // the list.
    if (m_list.selected >= 0 && m_list.selected < static_cast<int>(m_list.entries.size()))
        folder = QFileInfo(QString::fromStdString(
                               m_list.entries[static_cast<std::size_t>(m_list.selected)]))
                     .absolutePath()
                     .toStdString();
    const auto chosen =
        m_prompts.OpenFile("Q7 ROM Image", {FileFilter{"Q7 ROM Image", "*.Q7Rom"}}, folder);
    if (!chosen)
        return;
    // Made absolute so that the stored entry does not depend on the working folder of a later run.
    AddChosenFile(m_list,
                  QFileInfo(QString::fromStdString(*chosen)).absoluteFilePath().toStdString());
    ShowList();
}

void TForm2::RomListExit() {
    // Typing into the edit field leaves no entry selected, unless the text is an
    // entry's own.
    const int index = m_rom->currentIndex();
    const QString text = m_rom->currentText();
    // If entry 2 was chosen and its text then edited, the box may still report index 2, but
    // itemText(2) no longer equals the text, so selected becomes -1.
    m_list.selected = index >= 0 && m_rom->itemText(index) == text ? index : -1;
    LeaveRomList(m_list, text.toStdString());
    ShowList();
}

// The only place where the start sector reaches the settings; CancelClick closes without copying
// it.
void TForm2::OkClick() {
    m_settings.startSector = m_startSector->value();
    accept();
}

void TForm2::CancelClick() {
    reject();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == m_rom || watched == m_rom->lineEdit())) {
        // The popup takes the focus while it is open; that is not leaving the list.
        if (!m_rom->view()->isVisible() && m_rom->isEnabled())
            RomListExit();
    }
    // The event goes on in either case, since the widgets need their own focus-out handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace q7::ui
