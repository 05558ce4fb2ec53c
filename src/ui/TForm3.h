#pragma once
// The image-set selection dialog "VX Imageset Selection": the entries of a ".vxi"
// file's index by name, an image number for sets, a preview, and the chosen image as
// the result. Created once at start-up and reused; each showing reloads the files.

#include "link/Services.h"
#include "pictures/ImageSet.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace q7::ui {

class TForm3 : public QDialog {
    Q_OBJECT
  public:
    // Messages (a damaged file, short pixel data) go through prompts.
    explicit TForm3(Prompts& prompts, QWidget* parent = nullptr);
    ~TForm3() override;

    // The ".vxi" file of the next showing.
    void SetFileName(const std::string& path) { m_fileName = path; }
    // Loads the files and, unless that fails or a one-image index needs no question,
    // shows the dialog modally. True when it ended with OK.
    bool Execute();
    // SetFileName, Execute and the current image when it ended with OK.
    std::optional<Picture> Choose(const std::string& path);

    bool ResultOk() const { return m_resultOk; }
    // W x H of the chosen entry, as the preview shows it unstretched.
    const Picture& CurrentImage() const { return m_image; }

    // Handlers.
    // Reads the index and the first entry. False (with a message shown) when the
    // showing cannot go on; autoOk tells that a one-image index answers by itself.
    bool FormShow(bool& autoOk);
    void ComboBox1Change();
    void SpinEdit1Change(int n);
    void CheckBox1Click();
    void BitBtn1Click(); // OK
    void BitBtn2Click(); // Cancel

  private:
    // Loads the entry at offset; false (message shown, OK disabled) when its header
    // cannot be read.
    bool LoadEntry(std::uint64_t offset);
    void ShowPreview();

    Prompts& m_prompts;
    std::string m_fileName;
    std::unique_ptr<ByteSource> m_file;
    std::vector<IndexEntry> m_entries; // in the list's (sorted) order
    std::optional<ImageSetEntry> m_entry;
    Picture m_image;
    bool m_resultOk = false;

    QLabel* m_preview = nullptr;
    QCheckBox* m_stretch = nullptr;
    QLabel* m_nameLabel = nullptr;
    QComboBox* m_names = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_imageLabel = nullptr;
    QSpinBox* m_imageNumber = nullptr;
    QLabel* m_size = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace q7::ui
