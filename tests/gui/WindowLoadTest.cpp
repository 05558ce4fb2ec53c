// Not timed: the main window (offscreen, real event pump and clock) runs a script of
// 50 000 and then one of 150 000 "Put Pixel" commands in No Display mode. Its resident
// memory may grow by what the 150 000 new log lines hold, and little more. The log's
// cost per line with a short and a very long log is measured in bench_loglist.

#include "platform/LocalSerialPort.h"
#include "platform/QtEventPump.h"
#include "platform/SteadyClock.h"
#include "sim/ToneGenerator.h"
#include "ui/LogList.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

#include "q7test/Fakes.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in quarantine (up to 256 MB) to catch a late use;
// that would grow with every command. Leaks are still found at exit.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0";
}
#endif

namespace {

long ResidentKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

std::string WriteScript(const QTemporaryDir& dir, int commands) {
    q7::ByteString bytes;
    for (int i = 0; i < commands; ++i) {
        const auto x = static_cast<q7::Byte>(i % 128);
        const auto y = static_cast<q7::Byte>(i / 128 % 128);
        bytes.insert(bytes.end(), {'P', x, y, static_cast<q7::Byte>(i), 0x00});
    }
    bytes.push_back(0x0C);
    const std::string path = dir.filePath(QString("load%1.Q7ScrpObj").arg(commands)).toStdString();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace

class WindowLoadTest : public QObject {
    Q_OBJECT

  private slots:
    void memoryGrowsWithTheLogOnly() {
        QTemporaryDir dir;
        const std::string toolFolder = Q7_TEST_TOOL_DIR;
        q7::QtEventPump pump;
        q7::SteadyClock clock;
        q7::LocalSerialPort port; // never opened: No Display
        q7test::FakePrompts prompts;
        q7::PlainNumberFormat numbers;
        q7::RecordingTone tone;
        q7::ui::WindowPlatform platform{port, pump, clock, prompts, numbers, tone, {}, toolFolder};
        q7::ui::TForm1 form(platform, false);
        q7::ui::TForm2 settings(form.Settings(), prompts, toolFolder, &form);
        form.SetSettingsDialog(&settings);
        form.show();
        form.findChild<QComboBox*>("ComboBox1")->setEditText("No Display");
        form.findChild<QPushButton*>("Button1")->click();
        QVERIFY(form.Panel().Width() > 0);

        const auto run = [&](int commands) {
            prompts.fileAnswers.push_back(WriteScript(dir, commands));
            form.findChild<QPushButton*>("Button32")->click(); // Load
            form.findChild<QPushButton*>("Button95")->click(); // Run, back at the end
            QCoreApplication::processEvents();
        };
        run(50000);
        const long afterFirst = ResidentKb();
        const q7::LogModel& log = form.Log()->Model();
        const std::size_t linesBefore = log.Size();
        run(150000);
        const long afterSecond = ResidentKb();
        QCOMPARE(log.Size(), linesBefore + 150001); // every command and the exit
        QVERIFY(afterFirst > 0 && afterSecond > 0);

        // What the new lines hold: their text and a 12-byte index entry each.
        std::size_t logBytes = 0;
        for (std::size_t i = linesBefore; i < log.Size(); ++i)
            logBytes += log.Line(i).size() + 12;
        const long logKb = static_cast<long>(logBytes / 1024);
        qInfo("window memory: %ld kB after 50000 commands, %ld kB after 200000; the new log "
              "lines hold %ld kB",
              afterFirst, afterSecond, logKb);
        // Generous: twice the log and 16 MB for the allocator's slack. A leak of 100
        // bytes a command would already be 15 MB more.
        QVERIFY2(afterSecond - afterFirst < 2 * logKb + 16 * 1024,
                 qPrintable(QString("grew by %1 kB").arg(afterSecond - afterFirst)));
    }
};

QTEST_MAIN(WindowLoadTest)
#include "WindowLoadTest.moc"
