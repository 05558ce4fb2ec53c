/*
 * Lets the user pick one picture from an image-set file and hands it back to the caller. Execute
 * runs a showing: FormShow reads the index and opens the file, LoadEntry reads one entry's header,
 * SpinEdit1Change reads the pixels and ShowPreview draws them. These steps share m_file, m_entry
 * and m_image, and each relies on the one before. The file is open only during a showing, so the
 * handlers that read from it do nothing at other times. The picture stays in m_image after
 * closing, which is where Choose takes it from.
 */
#include "ui/TForm3.h"

#include "platform/QtImageFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace q7::ui {
namespace {

// The area above the "Stretch" box that the preview fits into: the client width less
// the preview's left edge and 8 pixels, by the distance down to the box less 8.
constexpr int kPreviewAreaWidth = 204;
constexpr int kPreviewAreaHeight = 200;

} // namespace

TForm3::TForm3(Prompts& prompts, QWidget* parent) : QDialog(parent), m_prompts(prompts) {
    setObjectName("TForm3");
    setWindowTitle("VX Imageset Selection");
    setFixedSize(220, 346);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    auto* area = new QWidget(this);
    // The fixed width of 220 less the two margins of 8 gives the 204 of the area.
    area->setFixedSize(kPreviewAreaWidth, kPreviewAreaHeight);
    // A child of the area outside any layout, so ShowPreview can resize it for each picture
    // without moving the controls below.
    m_preview = new QLabel(area);
    m_preview->setObjectName("Image1");
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_preview->setGeometry(0, 0, 200, 200);
    column->addWidget(area);

    m_stretch = new QCheckBox("Stretch", this);
    m_stretch->setObjectName("CheckBox1");
    column->addWidget(m_stretch);

    auto* nameRow = new QHBoxLayout;
    m_nameLabel = new QLabel("Name", this);
    m_nameLabel->setObjectName("NameLabel");
    m_names = new QComboBox(this);
    m_names->setObjectName("ComboBox1");
    // Shares the row with the name list; FormShow makes one of the two visible and hides the
    // other.
    m_message = new QLabel(this);
    m_message->setObjectName("MessageLabel");
    m_message->setWordWrap(true);
    nameRow->addWidget(m_nameLabel);
    nameRow->addWidget(m_names, 1);
    nameRow->addWidget(m_message, 1);
    column->addLayout(nameRow);

    auto* numberRow = new QHBoxLayout;
    m_imageLabel = new QLabel("Image#", this);
    m_imageLabel->setObjectName("ImageNumberLabel");
    m_imageNumber = new QSpinBox(this);
    m_imageNumber->setObjectName("SpinEdit1");
    numberRow->addWidget(m_imageLabel);
    numberRow->addWidget(m_imageNumber);
    numberRow->addStretch(1);
    column->addLayout(numberRow);

    m_size = new QLabel(this);
    m_size->setObjectName("SizeLabel");
    m_size->setWordWrap(true); // a set's text is wider than the dialog
    column->addWidget(m_size);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("BitBtn1");
    m_ok->setDefault(true);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("BitBtn2");
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);

    connect(m_names, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    // Unlike activated above, valueChanged is also sent when code changes the number, which is why
    // LoadEntry blocks it.
    connect(m_imageNumber, &QSpinBox::valueChanged, this, [this](int n) { SpinEdit1Change(n); });
    connect(m_stretch, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

TForm3::~TForm3() = default;

bool TForm3::Execute() {
    m_resultOk = false;
    bool autoOk = false;
    bool ok = false;
    // The one-image case is decided before the dialog shows: accepting from inside
    // the show event would leave exec() waiting on a hidden dialog.
    if (FormShow(autoOk))
        ok = autoOk || exec() == QDialog::Accepted;
    m_resultOk = ok;
    m_file.reset(); // closed with the dialog, not held until the next showing
    return ok;
}

// Nothing comes back for a file that failed to load as well as for Cancel. The result is a copy,
// and CurrentImage still gives the same picture afterwards.
std::optional<Picture> TForm3::Choose(const std::string& path) {
    SetFileName(path);
    if (!Execute())
        return std::nullopt;
    return m_image;
}

// The dialog is reused, so everything left from the last showing is cleared first. OK is enabled
// again because a failed LoadEntry may have left it disabled.
bool TForm3::FormShow(bool& autoOk) {
    autoOk = false;
    m_entries.clear();
    m_entry.reset();
    m_image = Picture();
    {
        const QSignalBlocker block(m_names);
        m_names->clear();
    }
    m_message->clear();
    m_ok->setEnabled(true);

    Result<ImageSetIndex> index = LoadImageSetIndex(m_fileName);
    if (!index) {
        m_prompts.Message(index.Message());
        return false;
    }
    // An index that carries a message is not a failure: the text takes the place of the name list,
    // and the entry at offset 0 is loaded.
    const bool listShown = index->message.empty();
    std::uint64_t offset = 0;
    if (listShown) {
        // The box is filled in the same sorted order as m_entries, so ComboBox1Change can use its
        // index directly.
        m_entries = SortedEntries(std::move(index->entries));
        const QSignalBlocker block(m_names);
        for (const IndexEntry& entry : m_entries)
            m_names->addItem(QString::fromStdString(entry.name));
        if (!m_entries.empty()) {
            m_names->setCurrentIndex(0);
            offset = m_entries.front().offset;
        }
    } else {
        m_message->setText(QString::fromStdString(index->message));
    }
    m_names->setVisible(listShown);
    m_nameLabel->setVisible(listShown);
    m_message->setVisible(!listShown);

    Result<std::unique_ptr<FileByteSource>> file = FileByteSource::Open(m_fileName);
    if (!file) {
        m_prompts.Message(file.Message());
        return false;
    }
    m_file = std::move(*file);
    if (!LoadEntry(offset)) {
        m_file.reset();
        return false;
    }
    // Reading m_entry is valid because LoadEntry has just succeeded. A single listed entry that is
    // a set still brings up the dialog, since the image number has to be chosen.
    autoOk = listShown && m_entries.size() == 1 && !m_entry->isSet;
    return true;
}

bool TForm3::LoadEntry(std::uint64_t offset) {
    Result<ImageSetEntry> entry = ReadImageSetEntry(*m_file, offset);
    if (!entry) {
        // The old entry and picture are dropped and OK is disabled, so a failed entry cannot
        // return the picture shown before it. The dialog stays usable, and loading another entry
        // enables OK again.
        m_entry.reset();
        m_image = Picture();
        m_size->clear();
        m_preview->clear();
        m_ok->setEnabled(false);
        m_prompts.Message(entry.Message() + " (" + m_fileName + ")");
        return false;
    }
    m_entry = *entry;
    m_ok->setEnabled(true);
    m_size->setText(QString::fromStdString(m_entry->SizeText()));
    {
        // With 5 in the box and a new entry of 3 images, setRange alone would move the value to 3
        // and load image 3, and setValue(1) would then load again.
        const QSignalBlocker block(m_imageNumber);
        m_imageNumber->setRange(1, m_entry->count);
        m_imageNumber->setValue(1);
    }
    m_imageNumber->setVisible(m_entry->count > 1);
    m_imageLabel->setVisible(m_entry->count > 1);
    // Called directly because the signal was blocked, and a value that was already 1 would not
    // have sent one.
    SpinEdit1Change(1);
    return true;
}

void TForm3::ComboBox1Change() {
    if (!m_file)
        return;
    const int chosen = m_names->currentIndex();
    // Without a valid choice the offset is 0, the same one FormShow uses for an empty list.
    const std::uint64_t offset = chosen >= 0 && chosen < static_cast<int>(m_entries.size())
                                     ? m_entries[static_cast<std::size_t>(chosen)].offset
                                     : 0;
    LoadEntry(offset);
}

// n counts from 1, like the range of the number box.
void TForm3::SpinEdit1Change(int n) {
    if (!m_file || !m_entry)
        return;
    ImageSetImage image = ReadImageSetImage(*m_file, *m_entry, n);
    m_image = std::move(image.picture);
    ShowPreview();
    // Short pixel data is reported but not refused: the picture is already stored and drawn, and
    // OK stays enabled.
    if (image.shortData)
        m_prompts.Message(kShortImageMessage);
}

// Redraws from the picture in memory; the file is not read again.
void TForm3::CheckBox1Click() {
    ShowPreview();
}

void TForm3::ShowPreview() {
    if (m_image.Empty()) {
        m_preview->clear();
        return;
    }
    const PreviewSize fit =
        FitPreview(m_image.width, m_image.height, kPreviewAreaWidth, kPreviewAreaHeight);
    // A side of 0 from FitPreview would make the label vanish, so each side is at least 1 pixel.
    m_preview->setFixedSize(std::max(1, fit.width), std::max(1, fit.height));
    const QImage image = RgbQImage(m_image.width, m_image.height, m_image.pixels);
    // Stretched, the whole picture is scaled to the fitted size; otherwise its top left part is
    // cut out at full scale. If a 408 x 200 picture were fitted to 204 x 100, the first would show
    // all of it at half size, the second a quarter of it. The minimum matters because copying
    // beyond a picture's edge would add blank pixels.
    const QPixmap pixmap =
        m_stretch->isChecked()
            ? QPixmap::fromImage(image.scaled(fit.width, fit.height, Qt::IgnoreAspectRatio))
            : QPixmap::fromImage(image.copy(0, 0, std::min(fit.width, image.width()),
                                            std::min(fit.height, image.height())));
    m_preview->setPixmap(pixmap);
}

void TForm3::BitBtn1Click() {
    accept();
}

// Makes Execute return false, so Choose gives nothing although m_image still holds the last
// picture.
void TForm3::BitBtn2Click() {
    reject();
}

} // namespace q7::ui
