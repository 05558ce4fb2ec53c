// q7trellon-emu: a display module on a pseudo-terminal.

#include "EmulatorOptions.h"
#include "ModuleServer.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The folder of the running executable, where the bundled ROM images are.
std::string ToolFolder(const char* argv0) {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(argv0);
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

int Fail(const std::string& what, int status) {
    std::fprintf(stderr, "q7trellon-emu: %s\n", what.c_str());
    return status;
}

int Run(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto options = q7emu::ParseOptions(args);
    if (!options)
        return Fail(options.Message(), 2);
    if (options->help) {
        std::fputs(q7emu::UsageText().c_str(), stdout);
        return 0;
    }
    auto server = q7emu::ModuleServer::Start(*options, ToolFolder(argv[0]));
    if (!server)
        return Fail(server.Message(), 1);
    return (*server)->Serve();
}

} // namespace

int main(int argc, char** argv) {
    // Whatever escapes (memory running out at start-up) ends the emulator with a line
    // on stderr rather than an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "q7trellon-emu: %s\n", e.what());
    } catch (...) {
        std::fputs("q7trellon-emu: unexpected failure\n", stderr);
    }
    return 1;
}
