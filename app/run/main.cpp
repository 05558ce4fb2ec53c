// q7trellon-run: the headless runner. The same engine as the window, no widgets.

#include "connection/RomList.h"
#include "link/Engine.h"
#include "platform/AnySerialPort.h"
#include "platform/LoadedModule.h"
#include "platform/PictureModule.h"
#include "platform/StandardFolders.h"
#include "platform/SteadyClock.h"
#include "platform/SystemNumberFormat.h"
#include "platform/ToneModule.h"
#include "runner/Runner.h"
#include "runner/RunnerOptions.h"
#include "runner/RunnerOutput.h"
#include "runner/ScriptTextTool.h"
#include "sim/WavTone.h"

#include <iostream>
#include <memory>

namespace {

// The runner runs no event loop: its ports read their own descriptors and have no watch,
// so nothing is ever queued for one.
class NoEvents : public q7::EventPump {
  public:
    void ProcessEvents() override {}
};

// Message boxes become "message: <text>" lines on stderr; nothing ever waits for a user.
class ConsolePrompts : public q7::Prompts {
  public:
    explicit ConsolePrompts(q7::RunnerOutput& output) : m_output(output) {}
    void Message(std::string_view text) override { m_output.Message(text); }
    bool Question(std::string_view text) override {
        m_output.Diagnostic("question: " + std::string(text) + " (answered yes)\n");
        return true;
    }
    std::optional<std::string> OpenFile(std::string_view, const q7::FileFilters&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFile(std::string_view, const q7::FileFilter&, const std::string&,
                                        bool) override {
        return std::nullopt;
    }
    std::optional<q7::PcColor> ChooseColor(q7::PcColor) override { return std::nullopt; }
    void SetBusy(bool) override {}

  private:
    q7::RunnerOutput& m_output;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    const q7::RunnerParse parsed = q7::ParseRunnerArguments(args);
    if (!parsed.options) {
        std::cerr << "q7trellon-run: " << parsed.error << "\n" << q7::RunnerUsage();
        return q7::RunnerUsageError;
    }
    const q7::RunnerOptions& options = *parsed.options;
    if (options.help) {
        std::cout << q7::RunnerUsage();
        return q7::RunnerOk;
    }
    if (options.version) {
        std::cout << "q7trellon-run " << Q7_VERSION_TEXT << "\n";
        return q7::RunnerOk;
    }

    if (!options.list.empty() || !options.assemble.empty())
        return q7::RunScriptText(options, std::cout, std::cerr);

    // Flushed before every message and when it goes out of scope at the end. A session's
    // standard output holds only its replies: the log goes to standard error.
    q7::RunnerOutput output(options.session ? std::cerr : std::cout, std::cerr);
    if (!options.log.empty()) {
        if (const q7::Status opened = output.OpenLogFile(options.log); !opened) {
            std::cerr << "q7trellon-run: cannot write the log file: " << opened.Message() << "\n";
            return q7::RunnerFileError;
        }
    }

    // What needs a large library (pictures, sound, a locale's numbers) comes from a
    // module of ours loaded when it is first used.
    const std::string toolFolder = q7::ToolFolder();
    const std::vector<std::string> moduleFolders = q7::ModuleFolders(toolFolder);
    q7::AnySerialPort port; // a device, rfc2217:// or tcp://, given no watch
    q7::SteadyClock clock;
    NoEvents pump;
    ConsolePrompts prompts(output);
    q7::SystemNumberFormat numbers(moduleFolders);
    std::unique_ptr<q7::WavTone> wav;
    std::unique_ptr<q7::LoadedToneOutput> speaker;
    q7::ToneGenerator* tone = nullptr;
    if (!options.soundWav.empty()) {
        wav = std::make_unique<q7::WavTone>();
        tone = wav.get();
    } else {
        speaker = std::make_unique<q7::LoadedToneOutput>(moduleFolders);
        tone = speaker.get();
    }

    // The list the settings dialog reads.
    const std::string romListFile = q7::LocateRomList(toolFolder, q7::UserConfigFolder()).read;
    q7::Session session(q7::Services{port, pump, clock, prompts, numbers}, *tone);
    q7::RunnerEnvironment env{
        session,
        toolFolder,
        romListFile,
        [&](std::string_view line) { output.Line(line); },
        // The window shows these in a message box.
        [&](const std::string& text) { output.Message(text); },
    };
    port.Local().SetNoticeLog([&](std::string_view line) { output.Line(line); });
    q7::LoadedPictures pictures(moduleFolders);
    env.images = &pictures;
    env.pictures = &pictures;
    env.sessionIn = &std::cin;
    env.sessionOut = &std::cout;

    int code = q7::RunHeadless(options, env);
    // Nothing played when the link never opened: an earlier capture of that name stays.
    if (wav && code != q7::RunnerOpenFailed) {
        if (wav->Truncated())
            output.Diagnostic("q7trellon-run: the sound capture stopped growing at its limit; "
                              "later notes are not in " +
                              options.soundWav + "\n");
        if (const q7::Status saved = wav->Save(options.soundWav); !saved) {
            output.Message(saved.Message());
            if (code == q7::RunnerOk)
                code = q7::RunnerFileError;
        }
    }
    output.Flush();
    // A log cut short (a full disk) is a failed run, said on stderr; the old file stays.
    if (const q7::Status logged = output.FinishLogFile(); !logged) {
        output.Diagnostic("q7trellon-run: cannot write the log file: " + logged.Message() + "\n");
        if (code == q7::RunnerOk)
            code = q7::RunnerFileError;
    }
    return code;
}
