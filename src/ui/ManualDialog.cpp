/*
 * Shows the manual built into the program in a dialog and passes it to the system's browser on
 * request. The dialog reads the embedded text, while the browser needs a real file: the installed
 * manual if there is one, otherwise a copy in a temporary folder owned by the dialog. Failures on
 * the way to the browser appear in a note below the text.
 */
#include "ui/ManualDialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace q7::ui {

namespace {

// Where the build and the install put the manual below the tool folder.
constexpr const char* kManualInToolFolder = "doc/manual.html";

} // namespace

// Falls back to a readable paragraph instead of an empty string, so both the dialog and a copy
// made by ManualFile() have something to show.
QString ManualHtml() {
    QFile file(":/q7trellon/manual.html");
    if (!file.open(QIODevice::ReadOnly))
        return "<p>The manual is missing from this build.</p>";
    return QString::fromUtf8(file.readAll());
}

QString ManualFile(const std::string& toolFolder, const QString& privateFolder) {
    // The folder must end in a separator, as nothing is put between: "/opt/tool/" becomes
    // "/opt/tool/doc/manual.html".
    QString installed = QString::fromStdString(toolFolder) + kManualInToolFolder;
    if (QFileInfo::exists(installed))
        return installed;
    if (privateFolder.isEmpty())
        return {};
    QString copy = privateFolder + "/manual.html";
    // QSaveFile puts the file in place only at commit(), so a failed write leaves no half-written
    // manual, and a later call replaces the earlier copy whole.
    QSaveFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(ManualHtml().toUtf8()) < 0 || !out.commit())
        return {};
    return copy;
}

QString AboutText() {
    return "A tool to drive and test the serial command set of intelligent graphics display "
           "modules.<br><br>"
           "<b>Bundled fonts.</b> The fonts of the bundled ROM images are built from the X11 "
           "&quot;misc-fixed&quot; bitmap fonts 5x7, 5x8, 8x13 and 9x15 (font-misc-misc), which "
           "are in the <b>public domain</b> (&quot;Public domain font. Share and "
           "enjoy.&quot;).<br><br>"
           "Built with Qt " QT_VERSION_STR ", used under the GNU LGPL version 3.";
}

ManualDialog::ManualDialog(const std::string& toolFolder, QWidget* parent)
    : QDialog(parent), m_toolFolder(toolFolder) {
    setObjectName("ManualDialog");
    setWindowTitle("Q7 Trellon - User Manual");
    resize(760, 640);
    auto* column = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("ManualBrowser");
    m_browser->setOpenExternalLinks(true);
    m_browser->setHtml(ManualHtml());
    column->addWidget(m_browser, 1);
    m_note = new QLabel(this);
    m_note->setObjectName("ManualNote");
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->hide();
    column->addWidget(m_note);
    m_open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* browser = buttons->addButton("Open in Browser", QDialogButtonBox::ActionRole);
    browser->setObjectName("ManualOpenInBrowser");
    column->addWidget(buttons);
    // Closing only hides the dialog. Show() finds it again, and the temporary copy stays available
    // to a browser that has it open.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(browser, &QPushButton::clicked, this, [this] { OpenInBrowser(); });
}

// Destroying m_private also removes the temporary folder and the copy in it.
ManualDialog::~ManualDialog() = default;

void ManualDialog::OpenInBrowser() {
    // Made at the first click and kept for later ones. If the folder could not be created, the
    // empty path below still lets an installed manual be found.
    if (!m_private)
        m_private = std::make_unique<QTemporaryDir>(); // made 0700
    const QString file = ManualFile(m_toolFolder, m_private->isValid() ? m_private->path() : "");
    if (file.isEmpty()) {
        m_note->setText("The manual could not be written to a temporary file for the browser.");
        m_note->show();
        return;
    }
    if (!m_open(QUrl::fromLocalFile(file))) {
        m_note->setText("No browser started. The manual is in " + file);
        m_note->show();
        return;
    }
    m_note->hide();
}

ManualDialog* ManualDialog::Show(QWidget* parent, const std::string& toolFolder) {
    // One dialog per parent, which must not be null: a later call brings the existing one to the
    // front, and its toolFolder argument then has no effect.
    auto* dialog = parent->findChild<ManualDialog*>("ManualDialog", Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new ManualDialog(toolFolder, parent);
    dialog->show();
    dialog->raise();
    return dialog;
}

} // namespace q7::ui
