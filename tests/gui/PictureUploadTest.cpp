// "I - Send Image from PC file" on the main window in No Display mode (the bundled
// 128 x 128 class-0 ROM), with the image-set dialog driven while it is shown.

#include "WindowHarness.h"
#include "ui/TForm3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace q7;

namespace {

// Brings the window to a ready state in a fixed order: the ROM goes in before the window is
// created, and the display choice is typed before the button reads it.
void Open(WindowHarness& h) {
    QVERIFY(h.InstallRom());
    h.Create();
    h.Find<QComboBox>("ComboBox1")->setEditText("No Display");
    h.Find<QPushButton>("Button1")->click();
    // The later byte strings count on this width. A rectangle at x 126, for example, has just two
    // columns left on the panel.
    QCOMPARE(h.form->Panel().Width(), 128);
}

// Fills in the target rectangle on the "I" group; pictures from ordinary files are fitted to it,
// while image sets take only its position (see oneImageIndexSendsWithoutAQuestion).
void SetRect(WindowHarness& h, int x, int y, int w, int hgt) {
    h.Find<QSpinBox>("GroupI_X")->setValue(x);
    h.Find<QSpinBox>("GroupI_Y")->setValue(y);
    h.Find<QSpinBox>("GroupI_Width")->setValue(w);
    h.Find<QSpinBox>("GroupI_Height")->setValue(hgt);
}

// Presses "Image" with this file chosen; `whileShown` runs on the image-set dialog once
// it is up (never, when it does not show).
void Upload(WindowHarness& h, const QString& path,
            std::function<void(ui::TForm3&)> whileShown = {}) {
    // The answer has to be queued before the click, because the click asks for the file at once.
    h.prompts.fileAnswers.push_back(path.toStdString());
    if (whileShown) {
        ui::TForm3* dialog = h.imageSets.get();
        // The click does not return while the dialog is up, so the callback is queued first and
        // runs from the dialog's own event loop. The dialog is the timer's context object, so the
        // call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, whileShown] {
            if (dialog->isVisible())
                whileShown(*dialog);
        });
    }
    h.Find<QPushButton>("Button13")->click();
}

// The image lines the log holds.
int ImageLines(const WindowHarness& h) {
    int n = 0;
    // Matches the hex dump of a command whose first byte is 49, the letter I, so lines about other
    // commands or plain messages are not counted.
    for (const std::string& line : h.Lines())
        n += line.find("[49 ") != std::string::npos;
    return n;
}

// A ".vxi" of entries, each a header and images; returns its path.
struct VxiImage {
    int w, h;
    std::vector<Rgb565> pixels;
};
// Builds one entry: width and height as two bytes each, high byte first, a zero byte, a set flag,
// for a set the image count, then the pixels. Entry(3, 2, false, {kSix}) gives 00 03 00 02 00 00
// and 12 pixel bytes, 18 in all. The images are not checked against the size, which lets the
// damaged cases disagree with their header.
QByteArray Entry(int w, int h, bool set, const std::vector<std::vector<Rgb565>>& images) {
    QByteArray b;
    b += char(w >> 8);
    b += char(w);
    b += char(h >> 8);
    b += char(h);
    b += char(0);
    b += char(set ? 1 : 0);
    if (set) {
        b += char(images.size() >> 8);
        b += char(images.size());
    }
    for (const auto& image : images)
        for (Rgb565 p : image) {
            // High byte first, the same order as in the sent command, so 0xF800 appears as F8 00
            // in both.
            b += char(p >> 8);
            b += char(p);
        }
    return b;
}

// The file is closed as the function returns, so its bytes are written out before a test hands the
// path to the window.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// Six different colours, enough for one 3 x 2 image; a swapped, skipped or repeated pixel shows in
// the expected bytes.
const std::vector<Rgb565> kSix{0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xF81F};

} // namespace

// Each test makes its own harness, so no window, log or queued answer carries over. A slot ending
// in _data supplies the rows for the slot of the same name.
class PictureUploadTest : public QObject {
    Q_OBJECT

  private slots:
    // The rectangle has the bitmap's own size, so each pixel is sent once: after 49 come x 00, y
    // 00, width 02 and height 01, then red as F8 00 and blue as 00 1F at the end.
    void twoPixelBitmapOnClassZero() {
        WindowHarness h;
        Open(h);
        QImage image(2, 1, QImage::Format_RGB888);
        image.setPixelColor(0, 0, Qt::red);
        image.setPixelColor(1, 0, Qt::blue);
        const QString path = h.dir.filePath("two.bmp");
        QVERIFY(image.save(path, "BMP"));
        SetRect(h, 0, 0, 2, 1);
        Upload(h, path);
        QVERIFY(h.prompts.messages.empty());
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString("Image 0.000 [49 00 00 02 01 10 F8 00 00 1F] <No Display>"));
        // The dialog's filters in their order, starting in the pictures folder.
        const FileFilters& filters = h.prompts.openFilters.back();
        QCOMPARE(filters.size(), std::size_t{9});
        QCOMPARE(QString::fromStdString(filters[0].description), QString("All"));
        QCOMPARE(QString::fromStdString(filters[6].pattern), QString("*.wmf"));
        QCOMPARE(h.prompts.openFolders.back(), h.form->PicturesFolder());
    }

    // A rectangle of 4 columns from x 126 covers 126 to 129 on a panel of 128. The single green
    // pixel is stretched over the first two (07 E0 twice), and the two beyond the edge go out as
    // FF FF.
    void onePixelFillsAndPastTheEdgeIsWhite() {
        WindowHarness h;
        Open(h);
        QImage image(1, 1, QImage::Format_RGB888);
        image.setPixelColor(0, 0, Qt::green);
        const QString path = h.dir.filePath("one.bmp");
        QVERIFY(image.save(path, "BMP"));
        SetRect(h, 126, 0, 4, 1);
        Upload(h, path);
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString("Image 0.000 [49 7E 00 04 01 10 07 E0 07 E0 FF FF FF FF] "
                         "<No Display>"));
    }

    // An empty message means that no message may appear at all. The row names matter: the test
    // picks its file by the first letter of the name, so only the unknown type may begin with "u".
    void refusalsAndCancelsSendNothing_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("chooseFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("width 300 on class 0") << 300 << true << "\"Width\" must be from 0 to 255";
        QTest::newRow("file dialog cancelled") << 20 << false << "";
        QTest::newRow("unknown type") << 20 << true << "Don't know how to handle image type .gif";
    }
    void refusalsAndCancelsSendNothing() {
        QFETCH(int, width);
        QFETCH(bool, chooseFile);
        QFETCH(QString, message);
        WindowHarness h;
        Open(h);
        QImage image(4, 4, QImage::Format_RGB888);
        image.fill(Qt::red);
        // The content under the .gif name is PNG, since Qt does not write GIF; the refusal goes by
        // the file's extension.
        const QString path = h.dir.filePath(QTest::currentDataTag()[0] == 'u' ? "a.gif" : "a.bmp");
        QVERIFY(image.save(path, QTest::currentDataTag()[0] == 'u' ? "PNG" : "BMP"));
        SetRect(h, 0, 0, width, 10);
        // Taken after the window is set up and before the click, so a refused picture that still
        // reached the simulated panel would show.
        const std::vector<PcColor> before = h.form->Panel().Pixels();
        // Without a queued answer the file prompt acts as cancelled, which is what the second row
        // needs.
        if (chooseFile)
            Upload(h, path);
        else
            h.Find<QPushButton>("Button13")->click();
        QCOMPARE(ImageLines(h), 0);
        QVERIFY(h.form->Panel().Pixels() == before);
        if (message.isEmpty()) {
            QVERIFY(h.prompts.messages.empty());
        } else {
            QCOMPARE(h.prompts.messages.size(), std::size_t{1});
            QVERIFY2(QString::fromStdString(h.prompts.messages[0]).contains(message),
                     h.prompts.messages[0].c_str());
        }
    }

    // With one entry holding one image there is nothing to choose, so it is sent at once. The
    // position comes from the panel (05 06), but the size is the image's own 3 x 2, not the 20 x
    // 50 set there.
    void oneImageIndexSendsWithoutAQuestion() {
        WindowHarness h;
        Open(h);
        // Four filler bytes push the entry to offset 4, the number given in the index; reading
        // from the start of the file would take 55 55 as the width.
        const QString vxi =
            WriteFile(h.dir, "one.vxi", QByteArray(4, '\x55') + Entry(3, 2, false, {kSix}));
        WriteFile(h.dir, "one.dat", "\"Only\" 4 0\r\n");
        SetRect(h, 5, 6, 20, 50);
        bool shown = false;
        Upload(h, vxi, [&shown](ui::TForm3& d) {
            shown = true;
            // Closes a dialog that should not have come up, so the test fails on the flag below
            // instead of waiting for ever.
            d.reject();
        });
        QVERIFY(!shown);
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString("Image 0.000 [49 05 06 03 02 10 F8 00 07 E0 00 1F FF FF 00 00 F8 "
                         "1F] <No Display>"));
    }

    void setOfFiveSendsTheChosenImage() {
        WindowHarness h;
        Open(h);
        std::vector<std::vector<Rgb565>> images;
        // Each image is filled with its own number as the colour, so the sent pixels tell which
        // one was chosen.
        for (Rgb565 colour : {0x0001, 0x0002, 0x0003, 0x0004, 0x0005})
            images.push_back({colour, colour});
        // The set takes 6 header bytes, 2 for the count and 5 images of 4 bytes, 28 in all, so the
        // second entry starts at hexadecimal 1c, as the index says.
        const QString vxi = WriteFile(h.dir, "five.vxi",
                                      Entry(2, 1, true, images) + Entry(1, 1, false, {{0xFFFF}}));
        WriteFile(h.dir, "five.dat", "\"zebra\" 1c 0\n\"Anim\" 0 0\n");
        QString size;
        int maximum = 0;
        QString firstName;
        // The dialog's texts are copied out while it is up and compared after the click has
        // returned.
        Upload(h, vxi, [&](ui::TForm3& d) {
            firstName = d.findChild<QComboBox*>("ComboBox1")->currentText();
            size = d.findChild<QLabel*>("SizeLabel")->text();
            auto* spin = d.findChild<QSpinBox*>("SpinEdit1");
            maximum = spin->maximum();
            // Images are numbered from 1, so 3 picks the one filled with 0x0003.
            spin->setValue(3);
            d.findChild<QPushButton*>("BitBtn1")->click();
        });
        // "Anim" is selected first although "zebra" is the first line of the index, so the list
        // does not keep the file's order.
        QCOMPARE(firstName, QString("Anim"));
        QCOMPARE(size, QString("xSize=2, ySize=1, ImageCount=5"));
        QCOMPARE(maximum, 5);
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString("Image 0.000 [49 00 00 02 01 10 00 03 00 03] <No Display>"));
    }

    void cancelOrCloseBoxSendsNothing_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelOrCloseBoxSendsNothing() {
        QFETCH(bool, closeBox);
        WindowHarness h;
        Open(h);
        // No .dat file is written beside it, which brings up the message in place of the list.
        const QString vxi = WriteFile(h.dir, "plain.vxi", Entry(3, 2, false, {kSix}));
        const std::vector<PcColor> before = h.form->Panel().Pixels();
        QString message;
        // Both start as true, so the checks below fail if the callback never ran.
        bool listShown = true;
        bool numberShown = true;
        // Visibility must be read here, because the children of a closed dialog count as hidden.
        Upload(h, vxi, [&](ui::TForm3& d) {
            message = d.findChild<QLabel*>("MessageLabel")->text();
            listShown = d.findChild<QComboBox*>("ComboBox1")->isVisible();
            numberShown = d.findChild<QSpinBox*>("SpinEdit1")->isVisible();
            if (closeBox)
                d.close();
            else
                d.findChild<QPushButton*>("BitBtn2")->click();
        });
        QCOMPARE(message, QString("No VXS file found, using first image"));
        QVERIFY(!listShown);   // the message stands in its place
        QVERIFY(!numberShown); // a single image has no number
        QCOMPARE(ImageLines(h), 0);
        QVERIFY(h.form->Panel().Pixels() == before);
        QVERIFY(!h.imageSets->ResultOk());
    }

    // An empty index means that no index file is written. The last column tells whether an image
    // still goes out after the message.
    void damagedImageSets_data() {
        QTest::addColumn<QByteArray>("vxi");
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sends");
        QTest::newRow("index number zz") << Entry(3, 2, false, {kSix}) << QByteArray("\"A\" zz 0")
                                         << "'zz' is not a valid hexadecimal number" << false;
        // The header claims 65535 x 65535 pixels, over 8 billion bytes at two a pixel, but only 14
        // zero bytes follow its 6.
        QByteArray huge = Entry(65535, 65535, false, {});
        huge.append(14, '\0');
        QTest::newRow("65535 x 65535 in 20 bytes")
            << huge << QByteArray() << "more than the" << false;
        QTest::newRow("entry past the end")
            << Entry(3, 2, false, {kSix}) << QByteArray("\"A\" 0 100") << "is not in the file"
            << false;
        // Keeps the 6 header bytes and 5 of the 12 pixel bytes: F8 00, 07 E0 and half of the third
        // pixel.
        QTest::newRow("pixel data short")
            << Entry(3, 2, false, {kSix}).left(6 + 5) << QByteArray() << "Error" << true;
    }
    void damagedImageSets() {
        QFETCH(QByteArray, vxi);
        QFETCH(QByteArray, index);
        QFETCH(QString, message);
        QFETCH(bool, sends);
        WindowHarness h;
        Open(h);
        const QString path = WriteFile(h.dir, "bad.vxi", vxi);
        if (!index.isEmpty())
            WriteFile(h.dir, "bad.dat", index);
        // Accepts the dialog when it comes up; for a set refused before that, the callback does
        // nothing.
        Upload(h, path, [](ui::TForm3& d) { d.findChild<QPushButton*>("BitBtn1")->click(); });
        // Checked first because the next check reads the first message.
        QVERIFY(!h.prompts.messages.empty());
        QVERIFY2(QString::fromStdString(h.prompts.messages[0]).contains(message),
                 h.prompts.messages[0].c_str());
        QCOMPARE(ImageLines(h), sends ? 1 : 0);
        if (sends) // two pixels and a half read; the rest black
            QCOMPARE(QString::fromStdString(h.LastLine()),
                     QString("Image 0.000 [49 00 00 03 02 10 F8 00 07 E0 00 00 00 00 00 "
                             "00 00 00] <No Display>"));
    }
};

QTEST_MAIN(PictureUploadTest)
#include "PictureUploadTest.moc"
