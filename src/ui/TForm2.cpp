#include "ui/TForm2.h"

#include "link/WholeFile.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <climits>

namespace q7::ui {

namespace {

// An installed copy cannot write beside the executable: the user's configuration
// folder takes the list then.
RomListFiles RomListLocation(const std::string& toolFolder) {
    const QFileInfo folder(QString::fromStdString(toolFolder));
    const bool writable = folder.isDir() && folder.isWritable();
    std::string config;
    bool configListExists = false;
    if (!writable) {
        const QString location =
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        if (!location.isEmpty()) {
            QDir().mkpath(location);
            config =
                location.endsWith('/') ? location.toStdString() : (location + '/').toStdString();
            configListExists =
                QFileInfo::exists(QString::fromStdString(config + std::string(kRomListName)));
        }
    }
    return ChooseRomListFiles(toolFolder, writable, config, configListExists);
}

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
    m_rom->setInsertPolicy(QComboBox::NoInsert);
    m_rom->setMaxVisibleItems(12);
    m_rom->setMinimumWidth(460);
    m_rom->installEventFilter(this);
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
    m_simulate =
        SwitchBox("CheckBoxSimulate", "Simulate commands on PC, if possible", true, simulation);
    m_simObject = SwitchBox("CheckBoxSimDisplayObject",
                            "Simulate Display Object by reading uSD (Slow) ", true, simulation);
    m_simCopy = SwitchBox("CheckBoxSimCopyMc", "Simulate Copy MC to Screen by reading uSD (Slow)",
                          true, simulation);
    m_simVideo = SwitchBox("CheckBoxSimVideo", "Simulate Display Video by reading uSD (Very slow)",
                           false, simulation);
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

    m_settings.simulate = true;
    m_settings.simDisplayObject = true;
    m_settings.simCopyMcToScreen = true;
    m_settings.simVideo = false;
    m_settings.startSector = 100000;
    connect(m_simulate, &QCheckBox::toggled, this, [this](bool on) { m_settings.simulate = on; });
    connect(m_simObject, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.simDisplayObject = on; });
    connect(m_simCopy, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.simCopyMcToScreen = on; });
    connect(m_simVideo, &QCheckBox::toggled, this, [this](bool on) { m_settings.simVideo = on; });
    connect(m_rom, &QComboBox::activated, this, [this](int index) { m_list.selected = index; });
    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelClick(); });

    const RomListFiles files = RomListLocation(m_toolFolder);
    m_romListPath = files.write;
    QFile file(QString::fromStdString(files.read));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.read(1 << 20); // a list, not a dump: the first MiB is plenty
        m_list.entries = ParseRomList(std::string_view(text.constData(), text.size()));
    }
    if (m_list.entries.empty())
        m_list.entries.push_back(DefaultRomEntry(m_toolFolder));
    m_list.selected = 0;
    ShowList();
}

TForm2::~TForm2() {
    std::string error;
    if (!m_saved)
        SaveRomList(error);
}

std::string TForm2::FirstRom() const {
    return m_list.entries.empty() ? std::string() : m_list.entries.front();
}

void TForm2::ShowList() {
    const QSignalBlocker block(m_rom);
    m_rom->clear();
    for (const std::string& entry : m_list.entries)
        m_rom->addItem(QString::fromStdString(entry));
    m_rom->setCurrentIndex(m_list.selected);
    if (m_list.selected < 0)
        m_rom->setEditText({});
}

void TForm2::Prepare(bool linkClosed) {
    m_rom->setEnabled(linkClosed);
    m_browse->setEnabled(linkClosed);
    m_startSector->setValue(static_cast<int>(m_settings.startSector));
    SyncFromSettings();
}

void TForm2::ShowSettings(bool linkClosed) {
    Prepare(linkClosed);
    exec();
}

void TForm2::SyncFromSettings() {
    const QSignalBlocker a(m_simulate);
    m_simulate->setChecked(m_settings.simulate);
}

bool TForm2::SaveRomList(std::string& error) {
    m_saved = true;
    const std::string text = RomListText(m_list.entries);
    const auto* begin = reinterpret_cast<const Byte*>(text.data());
    if (auto failure = WriteFileWhole(m_romListPath, std::span<const Byte>(begin, text.size()))) {
        error = std::move(*failure);
        return false;
    }
    return true;
}

void TForm2::BrowseClick() {
    std::string folder;
    if (m_list.selected >= 0 && m_list.selected < static_cast<int>(m_list.entries.size()))
        folder = QFileInfo(QString::fromStdString(
                               m_list.entries[static_cast<std::size_t>(m_list.selected)]))
                     .absolutePath()
                     .toStdString();
    const auto chosen =
        m_prompts.OpenFile("Q7 ROM Image", FileFilter{"Q7 ROM Image", "*.Q7Rom"}, folder);
    if (!chosen)
        return;
    AddChosenFile(m_list,
                  QFileInfo(QString::fromStdString(*chosen)).absoluteFilePath().toStdString());
    ShowList();
}

void TForm2::RomListExit() {
    // Typing into the edit field leaves no entry selected, unless the text is an
    // entry's own.
    const int index = m_rom->currentIndex();
    const QString text = m_rom->currentText();
    m_list.selected = index >= 0 && m_rom->itemText(index) == text ? index : -1;
    LeaveRomList(m_list, text.toStdString());
    ShowList();
}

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
    return QDialog::eventFilter(watched, event);
}

} // namespace q7::ui
