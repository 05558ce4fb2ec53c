#pragma once
// A main window, settings dialog and screen window on fake services, in a temporary
// tool folder that holds the bundled default ROM image.

#include "FormQueries.h"
#include "sim/ToneGenerator.h"
#include "ui/LogList.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui/TForm3.h"
#include "ui/TForm4.h"

#include "q7test/Fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

struct WindowHarness {
    q7test::FakeClock clock;
    q7test::FakePump pump;
    q7test::FakePrompts prompts;
    q7::PlainNumberFormat numbers;
    q7test::FakeSerialPort port{clock};
    q7::RecordingTone tone;
    QTemporaryDir dir;
    std::vector<std::string> systemPorts;
    // A stand-in for the system's by-id folder (empty by default: no links) and the
    // user's configuration folder (unset: nothing is remembered).
    QTemporaryDir byIdDir;
    std::string configFolder;
    // As the program starts the window: the system's ports listed after the first paint.
    bool portsAfterFirstPaint = false;
    int portListings = 0; // calls of the system's port list
    std::unique_ptr<q7::ui::TForm1> form;
    std::unique_ptr<q7::ui::TForm2> settings;
    std::unique_ptr<q7::ui::TForm4> screen;
    std::unique_ptr<q7::ui::TForm3> imageSets;

    std::string ToolFolder() const { return dir.path().toStdString() + "/"; }

    // Copies a bundled ROM image into the tool folder under its own name.
    bool InstallRom(const char* name = "Dv-128-K1.Q7Rom") {
        QDir().mkpath(dir.path() + "/Disp/H");
        return QFile::copy(QString(Q7_TEST_TOOL_DIR) + "Disp/H/" + name,
                           dir.path() + "/Disp/H/" + name);
    }

    void Create(bool extended = false) {
        q7::ui::WindowPlatform platform{port,
                                        pump,
                                        clock,
                                        prompts,
                                        numbers,
                                        tone,
                                        [this] {
                                            ++portListings;
                                            return systemPorts;
                                        },
                                        ToolFolder(),
                                        byIdDir.path().toStdString(),
                                        configFolder,
                                        portsAfterFirstPaint};
        form = std::make_unique<q7::ui::TForm1>(platform, extended);
        settings =
            std::make_unique<q7::ui::TForm2>(form->Settings(), prompts, ToolFolder(), form.get());
        imageSets = std::make_unique<q7::ui::TForm3>(prompts, form.get());
        screen = std::make_unique<q7::ui::TForm4>(form.get());
        form->SetImageSetDialog(imageSets.get());
        form->SetSettingsDialog(settings.get());
        form->SetScreenWindow(screen.get());
        form->show();
    }

    template <typename T> T* Find(const char* name) const { return form->Control<T>(name); }

    q7::LogModel::LineRange Lines() const { return form->Log()->Model().Lines(); }
    std::string LastLine() const { return LastLogLine(*form); }
};

// A class-1 module on the fake port: identified, card status read, every other
// command acknowledged.
inline void RespondAsClass1(WindowHarness& h) {
    h.port.respond = [](const q7::ByteString& w) {
        switch (w[0]) {
        case 'V':
            return q7::ByteString{0x01, 0x01, 0x12, 0x24, 0x32};
        case 'z':
            return q7::ByteString{0xC8};
        default:
            return q7::ByteString{0x06};
        }
    };
}
