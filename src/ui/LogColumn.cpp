/*
 * Builds the column holding the log, its search and file functions, and the simulated screen
 * below, and manages copying the log live to a file. Lines logged through Log go to the sink when
 * one is set and otherwise straight into the list. The live file belongs to the list; this class
 * opens it, stores the choice in the WindowMemory and announces each outcome by signal.
 * RestoreLogToFile is left to the owner, to be called once the signals are connected, because it
 * reports its result through them.
 */
#include "ui/LogColumn.h"

#include "link/LogExport.h"
#include "link/WholeFile.h"
#include "ui/LogList.h"
#include "ui/ScreenView.h"
#include "ui/WindowMemory.h"
#include "ui/panels/PanelKit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

namespace q7::ui {

namespace {

QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent) {
    return kit::Button(caption, name, parent);
}

// Changes only A to Z and leaves other bytes alone, so UTF-8 text survives and the result does not
// depend on the locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// The prompts and the window memory are kept by reference and must outlive the column.
// BuildLogRows has to run before the connect at the end, because it creates m_log.
LogColumn::LogColumn(SimPanel& panel, Prompts& prompts, WindowMemory& memory,
                     std::string saveFolder, QWidget* parent)
    : QWidget(parent), m_prompts(prompts), m_memory(memory), m_saveFolder(std::move(saveFolder)) {
    setObjectName("RightColumn");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    BuildLogRows(column);
    BuildScreenRows(column, panel);
    connect(m_log, &LogList::liveFileFailed, this, [this](const QString& m) { LogFileFailed(m); });
}

void LogColumn::BuildLogRows(QVBoxLayout* column) {
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName("LogSearch");
    m_search->setPlaceholderText("Search the log (Enter: next, Shift+Enter: previous)");
    m_search->setClearButtonEnabled(true);
    auto* findNext = MakeButton("LogFindNext", "Find", this);
    m_times = new QCheckBox("Times", this);
    m_times->setObjectName("LogTimes");
    m_times->setToolTip("Show the time of day each line was logged");
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(findNext);
    searchRow->addWidget(m_times);
    column->addLayout(searchRow);
    m_log = new LogList(this);
    m_log->setToolTip("Click a line to select it, Ctrl+C copies it");
    // The list's Area() goes into the layout, not the list itself. It has the same stretch as the
    // screen host below, so the two share the spare height equally.
    column->addWidget(m_log->Area(), 1);
    const auto find = [this](bool forward) {
        if (!m_log->Find(m_search->text(), forward) && !m_search->text().isEmpty())
            emit statusMessage("Not in the log: " + m_search->text(), 4000);
    };
    // returnPressed does not carry the modifiers, so Shift is read from the keyboard state to
    // choose the direction.
    connect(m_search, &QLineEdit::returnPressed, this,
            [find] { find(!QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); });
    connect(findNext, &QPushButton::clicked, this, [find] { find(true); });
    // Restored before the connect below, so loading the setting does not write it back; for the
    // same reason the list has to be told by hand on the next line.
    m_times->setChecked(m_memory.ShowTimes());
    m_log->SetShowTimes(m_times->isChecked());
    connect(m_times, &QCheckBox::toggled, this, [this](bool on) {
        m_log->SetShowTimes(on);
        m_memory.SetShowTimes(on);
    });

    auto* logButtons = new QHBoxLayout;
    auto* clearLog = MakeButton("ClearLog", "Clear Log ", this);
    auto* copyLog = MakeButton("CopyToClipboard", "Copy to Clipboard", this);
    auto* saveLog = MakeButton("SaveLog", "Save Log...", this);
    saveLog->setToolTip("Save the log as text, or as CSV when the name ends in .csv");
    logButtons->setSpacing(8); // "Copy to Clipboard" sits 8 pixels right of "Clear Log "
    logButtons->addWidget(clearLog);
    logButtons->addWidget(copyLog);
    logButtons->addWidget(saveLog);
    logButtons->addStretch(1);
    column->addLayout(logButtons);
    connect(clearLog, &QPushButton::clicked, this, [this] { m_log->ClearLog(); });
    connect(copyLog, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_log->CopyText()); });
    connect(saveLog, &QPushButton::clicked, this, [this] { SaveLog(); });
}

// Creates the screen view and the controls under it. The check box and the two save buttons are
// kept in members, and nothing is connected to them here.
void LogColumn::BuildScreenRows(QVBoxLayout* column, SimPanel& panel) {
    // The screen starts 8 pixels below "Copy to Clipboard"; its own buttons go under it
    // (beside the log's they would make the column wider than a 1024 pixel window has).
    m_screenHost = new QWidget(this);
    m_screenHost->setObjectName("ScreenHost");
    // A plain child of the host, with no layout set here: the column sizes the host, but the area
    // does not follow by itself.
    m_screenArea = new QScrollArea(m_screenHost);
    m_screenArea->setObjectName("ScreenArea");
    m_screenArea->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below makes the scroll area its owner.
    m_view = new ScreenView(panel);
    m_view->setToolTip("Drag the screen out of the window to show it in a window of its own");
    m_screenArea->setWidget(m_view);
    column->addWidget(m_screenHost, 1);

    auto* screenButtons = new QHBoxLayout;
    m_magnify = new QCheckBox("Magnify Screen", this);
    m_magnify->setObjectName("MagnifyScreen");
    m_magnify->setChecked(true);
    m_saveBmp = MakeButton("SaveToBmp", "Save to BMP", this);
    m_savePng = MakeButton("SaveToPng", "Save to PNG", this);
    m_savePng->setToolTip("Save the simulated screen at its own size as a PNG picture");
    screenButtons->addWidget(m_magnify);
    screenButtons->addStretch(1);
    screenButtons->addWidget(m_saveBmp);
    screenButtons->addWidget(m_savePng);
    column->addLayout(screenButtons);
}

// Writes the whole log to a chosen file, with the format decided by the extension. "run.CSV" gives
// CSV, "run" becomes "run.txt", and "run.log" keeps its name and gets plain text. Without a chosen
// path nothing happens.
void LogColumn::SaveLog() {
    const auto chosen = m_prompts.SaveFile(
        "Save Log", FileFilter{"Log as text or CSV", "*.txt;*.csv"}, m_saveFolder, true);
    if (!chosen)
        return;
    std::filesystem::path path(*chosen);
    const bool csv = Lower(path.extension().string()) == ".csv";
    if (path.extension().empty())
        path.replace_extension(".txt");
    const LogModel& model = m_log->Model();
    // The Times setting is passed on for text only; it has no influence on the CSV call.
    const std::string text = csv ? LogCsv(model) : LogText(model, m_log->ShowTimes());
    if (const Status written = WriteFileWhole(path.string(), text); !written)
        m_prompts.Message(written.Message());
    else
        emit statusMessage("Log saved to " + QString::fromStdString(path.string()), 4000);
}

} // namespace q7::ui

namespace q7::ui {

namespace {

// The switch and the path are stored separately: turning the logging off leaves the path in place,
// and RestoreLogToFile needs both.
const char* const kLogToFileKey = "Log/toFile";
const char* const kLogFileKey = "Log/file";

} // namespace

void LogColumn::Log(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // A view into utf8, valid only until this function returns; a sink that keeps the line has to
    // copy it.
    const std::string_view line(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (m_logSink)
        m_logSink(line);
    else
        m_log->LogLine(line);
}

// Answers from the file the list actually holds, not from the stored setting.
bool LogColumn::LogToFile() const {
    return m_log->LiveFile() != nullptr;
}

// Turns live logging on or off for the user. Turning it on asks for a file and stores the settings
// only after that file has opened, so a failed attempt does not change what the next start
// restores.
void LogColumn::SetLogToFile(bool on) {
    if (!on) {
        // The path is read before the file is taken away, since the pointer refers to what the
        // next call drops.
        if (const LiveLogFile* file = m_log->LiveFile())
            emit statusMessage("Log to file ended: " + QString::fromStdString(file->Path()), 4000);
        m_log->SetLiveFile(std::nullopt);
        m_memory.SetValue(kLogToFileKey, false);
        emit logToFileChanged(false);
        return;
    }
    // The dialog remembers its folder; the first time it starts where "Save Log" does.
    const auto chosen = m_prompts.SaveFile("Log to File", FileFilter{"Log as text", "*.txt;*.log"},
                                           m_saveFolder, false);
    if (!chosen || !StartLogFile(*chosen, true)) {
        // Sends the real state back, so a control that was already switched on can return to it.
        // The state may still be true: a cancelled or failed choice leaves an earlier live file
        // running.
        emit logToFileChanged(LogToFile());
        return;
    }
    m_memory.SetValue(kLogFileKey, QString::fromStdString(*chosen));
    m_memory.SetValue(kLogToFileKey, true);
    emit logToFileChanged(true);
}

// Resumes live logging from the stored settings, without a dialog. When it was off or no path is
// stored, it returns without any signal; when the file cannot be opened, the switch is cleared but
// the path stays.
void LogColumn::RestoreLogToFile() {
    const std::string path = m_memory.Value(kLogFileKey).toString().toStdString();
    if (!m_memory.Value(kLogToFileKey, false).toBool() || path.empty())
        return;
    if (!StartLogFile(path, false)) {
        m_memory.SetValue(kLogToFileKey, false);
        emit logToFileChanged(false);
        return;
    }
    emit logToFileChanged(true);
}

// Opens the file and gives it to the list, returning true only when both are done. The stored
// settings and logToFileChanged are left to the callers, which treat failure differently.
bool LogColumn::StartLogFile(const std::string& path, bool chosenNow) {
    Result<LiveLogFile> file = LiveLogFile::Open(path);
    if (!file) {
        // Just chosen: the user waits for an answer. At start: no box in the way.
        if (chosenNow) {
            m_prompts.Message(file.Message());
        } else {
            const QString text = "Log to file is off: " + QString::fromStdString(file.Message());
            Log(text);
            emit statusMessage(text, 0);
        }
        return false;
    }
    // Moves the open file out of the result into the list, so file must not be used after this
    // line.
    m_log->SetLiveFile(std::move(file).Value());
    emit statusMessage("Logging to " + QString::fromStdString(path), 4000);
    return true;
}

// Runs when the list reports that writing failed. It logs the reason, clears the switch so the
// next start does not resume, and announces the change; the stored path is kept.
void LogColumn::LogFileFailed(const QString& message) {
    // The file went first, so this line stays in memory; the setting goes off with
    // it, and the user turns it on again once the disk has room.
    const QString text = "Log to file stopped: " + message;
    Log(text);
    emit statusMessage(text, 0);
    m_memory.SetValue(kLogToFileKey, false);
    emit logToFileChanged(false);
}

} // namespace q7::ui
