#pragma once
// The user manual, shipped with the tool: shown in a window of its own, or handed to
// the system's browser. And the About box's text with the licences of what the tool
// bundles.

#include <QDialog>
#include <QString>

#include <string>

class QTextBrowser;

namespace q7::ui {

// The manual's HTML (built into the program, so it is there whatever was installed).
QString ManualHtml();
// The manual as a file the browser can open: the one installed beside the tool, or a
// copy written to the temporary folder. Empty when neither can be had.
QString ManualFile(const std::string& toolFolder);
// Version-independent part of the About box: what is bundled, under which licence.
QString AboutText();

class ManualDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ManualDialog(const std::string& toolFolder, QWidget* parent = nullptr);
    // Shows the one manual window of `parent`, creating it on first use.
    static ManualDialog* Show(QWidget* parent, const std::string& toolFolder);

    QTextBrowser* Browser() const { return m_browser; }

  private:
    std::string m_toolFolder;
    QTextBrowser* m_browser = nullptr;
};

} // namespace q7::ui
