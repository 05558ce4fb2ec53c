// q7trellon: the main window, the settings dialog, the image-set dialog and the
// simulated-screen window, created in that order. First argument "ALL" (any case):
// the extended layout with the test controls; --port and --speed open at start,
// --help and --version print and end.

#include "connection/CommandLine.h"
#include "platform/AnySerialPort.h"
#include "platform/LoadedModule.h"
#include "platform/QtDescriptorWatch.h"
#include "platform/QtEventPump.h"
#include "platform/QtNumberFormat.h"
#include "platform/QtPrompts.h"
#include "platform/StandardFolders.h"
#include "platform/SteadyClock.h"
#include "platform/ToneModule.h"
#include "ui/StartProbe.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui/TForm3.h"
#include "ui/TForm4.h"

#include <QApplication>
#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <future>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> SystemPorts() {
    std::vector<std::string> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back(info.systemLocation().toStdString());
    std::sort(ports.begin(), ports.end());
    return ports;
}

// The system's serial ports, the first time as listed on a thread of their own while the
// window is built and painted (the system's enumeration takes as long as a good part of
// the start), every later time listed afresh.
class PortLister {
  public:
    PortLister() : m_first(std::async(std::launch::async, SystemPorts)) {}

    std::vector<std::string> operator()() {
        if (m_first.valid())
            return m_first.get();
        return SystemPorts();
    }

  private:
    std::future<std::vector<std::string>> m_first;
};

} // namespace

int main(int argc, char** argv) {
    // Read before Qt starts, so --help and --version work without a display.
    {
        std::vector<std::string_view> raw(argv, argv + argc);
        const q7::CommandLineOptions early = q7::ParseCommandLine(raw);
        const std::string_view program = argc > 0 ? argv[0] : "q7trellon";
        if (early.help) {
            std::fputs(q7::CommandLineUsage(program).c_str(), stdout);
            return 0;
        }
        if (early.version) {
            std::printf("q7trellon %s\n", Q7_VERSION_TEXT);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("Q7 Trellon");
    QApplication::setApplicationDisplayName("Q7 Trellon");
    QApplication::setApplicationVersion(Q7_VERSION_TEXT);

    // The arguments left once Qt has taken its own.
    std::vector<std::string> args;
    for (const QString& arg : QApplication::arguments())
        args.push_back(arg.toStdString());
    const std::vector<std::string_view> views(args.begin(), args.end());
    const q7::CommandLineOptions options = q7::ParseCommandLine(views);
    if (!options.error.empty()) {
        std::fprintf(stderr, "q7trellon: %s\n%s", options.error.c_str(),
                     q7::CommandLineUsage(args.empty() ? "q7trellon" : args[0]).c_str());
        return 2;
    }
    PortLister listPorts;
    const bool extended = options.extended;
    const std::string toolFolder = q7::ToolFolder();

    q7::SteadyClock clock;
    q7::QtEventPump pump;
    q7::QtPrompts prompts;
    q7::QtNumberFormat numbers;
    q7::QtDescriptorWatch watch; // idle input and losses while the window waits for the user
    q7::AnySerialPort port;      // a device, rfc2217:// or tcp://
    port.SetDescriptorWatch(&watch);
    // The sound libraries load with the first note, not at start.
    q7::LoadedToneOutput tone(q7::ModuleFolders(toolFolder));

    q7::ui::WindowPlatform platform{port,
                                    pump,
                                    clock,
                                    prompts,
                                    numbers,
                                    tone,
                                    [&listPorts] { return listPorts(); },
                                    toolFolder,
                                    q7::kSerialByIdFolder,
                                    q7::UserConfigFolder(),
                                    /*portsAfterFirstPaint=*/true};
    q7::ui::TForm1 form1(platform, extended);
    prompts.SetParent(&form1);
    q7::ui::TForm2 form2(form1.Settings(), prompts, toolFolder, &form1);
    q7::ui::TForm3 form3(prompts, &form1);
    q7::ui::TForm4 form4(&form1);
    form1.SetSettingsDialog(&form2);
    form1.SetScreenWindow(&form4);
    form1.SetImageSetDialog(&form3);
    port.SetLossNotifier([&form1] { form1.DeviceLost(); });
    port.Local().SetNoticeLog([&form1](std::string_view line) { form1.LogLine(line); });

    q7::ui::StartProbe::ArmFor(form1); // the start-up benchmark's timing, when asked
    form1.show();
    if (!options.port.empty())
        QTimer::singleShot(0, &form1,
                           [&form1, &options] { form1.OpenAtStart(options.port, options.speed); });
    const int result = QApplication::exec();

    form2.FormDestroy(); // while the window can still show why the list was not saved
    return result;
}
