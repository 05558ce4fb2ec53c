// The main window's menus (a MainMenuBar), shortcuts and status bar, and the actions
// only they reach: saving the screen, the manual and the About box.

#include "link/WholeFile.h"
#include "sim/Bmp.h"
#include "ui/LogColumn.h"
#include "ui/LogList.h"
#include "ui/MainMenuBar.h"
#include "ui/ManualDialog.h"
#include "ui/MultiRowTabs.h"
#include "ui/ScreenView.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

#include <QAction>
#include <QBuffer>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>

namespace q7::ui {

namespace {

// Works on its own copy and maps only A to Z, so the result does not depend on the locale and the
// bytes of any other character pass unchanged: ".BMP" becomes ".bmp".
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// The picture is encoded in memory before the path is touched, so a null image or a failed encode
// returns an error and leaves a file already there as it was.
Status WritePngFile(const std::string& path, const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return Fail("Cannot write " + path + ": the picture could not be encoded as PNG");
    return WriteFileWhole(path,
                          std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

void TForm1::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    m_modemLines = new QLabel(bar);
    m_modemLines->setObjectName("LabelModemLines");
    m_modemLines->setToolTip("The modem lines the port reports: CTS, DSR, DCD (carrier) and RI "
                             "(ring), each + when on and - when off");
    m_modemLines->hide();
    bar->addPermanentWidget(m_modemLines);
    // Polled: the lines change without a byte on the line, and the reading is one
    // request to the driver.
    m_modemWatch = new QTimer(this);
    // Only set up here, not started: once running it reads the lines four times a second.
    m_modemWatch->setObjectName("ModemLinesWatch");
    m_modemWatch->setInterval(250);
    connect(m_modemWatch, &QTimer::timeout, this, [this] { RefreshModemLines(); });
    m_stop = new QPushButton("Stop", bar);
    m_stop->setObjectName("ButtonStop");
    m_stop->setToolTip("End the wait in progress as if it had timed out: an autobaud, a "
                       "joystick or touch wait, a script delay (Escape)");
    m_stop->setEnabled(false);
    bar->addPermanentWidget(m_stop);
    connect(m_stop, &QPushButton::clicked, this, [this] { StopClick(); });
    m_windowPrompts.RememberFoldersIn(&m_memory);
    // While a file dialog is up, "Stop" waits for it; it comes back as it was.
    m_windowPrompts.OnFileDialog([this](bool open) {
        // The state is saved before the button is disabled, and the calls must come in pairs: a
        // second opening before the close would save the disabled state. On closing, both
        // conditions count, since a button enabled before the dialog must stay off if no handler
        // is running any more.
        if (open) {
            m_stopBeforeDialog = m_stop->isEnabled();
            m_stop->setEnabled(false);
        } else {
            m_stop->setEnabled(m_stopBeforeDialog && m_guard.Busy());
        }
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works wherever the focus is in this window. It calls StopClick directly, so it does
    // not depend on the button being enabled.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { StopClick(); });

    m_returnWatch = new QTimer(this);
    m_returnWatch->setObjectName("ReturnWatch");
    m_returnWatch->setInterval(1000);
    connect(m_returnWatch, &QTimer::timeout, this, [this] { CheckForReturnedDevice(); });
}

void TForm1::ClickIfAvailable(const char* objectName) {
    // Not Control(): panels not built yet are on tabs not shown yet.
    auto* button = findChild<QAbstractButton*>(objectName);
    // isHidden is true only for a widget hidden itself, not for one whose parent is hidden; the
    // parents are judged one by one below.
    if (!button || !button->isEnabled() || button->isHidden())
        return;
    // A button on a tab the module does not offer is not there for the user either.
    for (QWidget* w = button; w && w != this; w = w->parentWidget()) {
        // The tab test comes before the hidden test, so a page that is itself hidden still passes
        // if its tab is offered. The walk can end there because isVisible on the tabs also covers
        // everything above them.
        const int tab = m_tabs->IndexOf(w);
        if (tab >= 0) {
            if (!m_tabs->IsTabVisible(tab) || !m_tabs->isVisible())
                return;
            break;
        }
        if (w->isHidden())
            return;
    }
    button->click();
}

// The log column and its time-stamp box must exist before this runs, as both are used at once; the
// other handlers look up their widgets when chosen.
void TForm1::BuildMenus() {
    MenuActions actions;
    actions.saveLog = [this] { m_logColumn->SaveLog(); };
    actions.saveScreen = [this] { Guarded([this] { SaveScreenClick(); }); };
    actions.quit = [this] { close(); };
    // Tested at each use, because the dialog is attached only after the window is built.
    actions.settings = [this] {
        if (m_settingsDialog)
            m_settingsDialog->ShowSettings(m_open->isEnabled());
    };
    actions.manual = [this] { ShowManual(); };
    actions.about = [this] { ShowAbout(); };
    actions.logTimes = m_logTimes;
    actions.logToFile = [this](bool on) { m_logColumn->SetLogToFile(on); };
    actions.wholeZoomOn = m_memory.WholeZoom();
    // The view gets the new mode before the layout runs, so the layout works from the new setting.
    actions.wholeZoom = [this](bool on) {
        m_memory.SetWholeZoom(on);
        m_view->SetWholeZoom(on);
        RunMagnifyLayout();
    };
    actions.reconnectSeconds = m_memory.ReconnectSeconds();
    actions.setReconnect = [this](int seconds) { m_memory.SetReconnectSeconds(seconds); };
    setMenuBar(new MainMenuBar(actions, this));
    // Keeps the tick right when the log column changes the state itself. Setting a tick to the
    // value it has emits nothing, so the two do not call each other endlessly.
    if (auto* toFile = menuBar()->findChild<QAction*>("ActionLogToFile"))
        connect(m_logColumn, &LogColumn::logToFileChanged, toFile, &QAction::setChecked);
    AddButtonShortcuts(this, [this](const char* button) { ClickIfAvailable(button); });
}

void TForm1::SaveScreenClick() {
    if (m_panel.Width() == 0 || m_panel.Height() == 0) {
        m_prompts.Message("There is no simulated screen to save yet: open a link first");
        return;
    }
    const auto chosen = m_prompts.SaveFile(
        "Save Screen", FileFilter{"PNG or BMP pictures", "*.png;*.bmp"}, m_picturesFolder, true);
    if (!chosen)
        return;
    std::filesystem::path path(*chosen);
    const bool bmp = Lower(path.extension().string()) == ".bmp";
    // Any extension but .bmp gives a PNG: "shot.BMP" stays as it is, while "shot" and "shot.jpg"
    // both become "shot.png".
    if (!bmp)
        path.replace_extension(".png");
    // The BMP is written from the simulated panel, the PNG from the image the view holds. Only a
    // failure is reported.
    const Status written =
        bmp ? WriteBmpFile(path.string(), m_panel) : WritePngFile(path.string(), m_view->Image());
    if (!written)
        m_prompts.Message(written.Message());
}

void TForm1::ShowManual() {
    ManualDialog::Show(this, m_toolFolder);
}

void TForm1::ShowAbout() {
    QMessageBox about(this);
    about.setObjectName("AboutBox");
    about.setWindowTitle("About Q7 Trellon");
    about.setIcon(QMessageBox::Information);
    about.setTextFormat(Qt::RichText);
    about.setText(QString("<b>Q7 Trellon</b>, Version %1").arg(Q7_VERSION_TEXT));
    about.setInformativeText(AboutText());
    // Blocks until the box is closed, so it can live on the stack; events and timers still run
    // meanwhile.
    about.exec();
}

} // namespace q7::ui
