#pragma once
// The user manual, shipped with the tool: shown in a window of its own, or handed to
// the system's browser. And the About box's text with the licences of what the tool
// bundles.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QTemporaryDir;
class QTextBrowser;
class QUrl;

namespace q7::ui {

// The manual's HTML (built into the program, so it is there whatever was installed).
QString ManualHtml();
// The manual as a file the browser can open: the one installed beside the tool, or a
// copy written into `privateFolder` (a folder only this user can enter, so no one else
// can put their page in its place). Empty when neither can be had.
QString ManualFile(const std::string& toolFolder, const QString& privateFolder);
// Version-independent part of the About box: what is bundled, under which licence.
QString AboutText();

class ManualDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ManualDialog(const std::string& toolFolder, QWidget* parent = nullptr);
    ~ManualDialog() override;
    // Shows the one manual window of `parent`, creating it on first use.
    static ManualDialog* Show(QWidget* parent, const std::string& toolFolder);

    QTextBrowser* Browser() const { return m_browser; }
    // How "Open in Browser" hands the file over (the system's browser unless replaced);
    // false: no browser started.
    void SetUrlOpener(std::function<bool(const QUrl&)> open) { m_open = std::move(open); }
    // "Open in Browser".
    void OpenInBrowser();

  private:
    std::string m_toolFolder;
    QTextBrowser* m_browser = nullptr;
    QLabel* m_note = nullptr;
    std::function<bool(const QUrl&)> m_open;
    // Made on first use, removed with the dialog (the browser has the page by then).
    std::unique_ptr<QTemporaryDir> m_private;
};

} // namespace q7::ui
