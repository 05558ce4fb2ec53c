#include "script/ScriptFile.h"

#include "link/WholeFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace q7 {
namespace fs = std::filesystem;

namespace {

// Can we create files in dir? Tried with a probe file, since permission bits alone do
// not tell (read-only mounts, ACLs).
bool Writable(const fs::path& dir) {
    const fs::path probe = dir / ".q7-write-probe";
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
}

bool MakeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec) && Writable(dir);
}

} // namespace

FileFilter ScriptFileFilter() {
    return {"Q7 Script Object", "*.Q7ScrpObj"};
}

std::string ScriptFolder(const std::string& toolFolder, const std::string& documentsFolder) {
    for (const std::string& base : {toolFolder, documentsFolder}) {
        if (base.empty())
            continue;
        const fs::path dir = fs::path(base) / "Trellon";
        if (MakeFolder(dir))
            return dir.string();
    }
    return {};
}

std::string ScriptFileName(const std::string& chosen) {
    fs::path path(chosen);
    path.replace_extension(fs::path(std::string(kScriptExtension)));
    return path.string();
}

bool SaveScript(ScriptBuffer& script, Prompts& prompts, const std::string& folder) {
    const auto chosen = prompts.SaveFile(kSaveScriptTitle, ScriptFileFilter(), folder, true);
    if (!chosen || chosen->empty())
        return false;
    const std::string path = ScriptFileName(*chosen);
    // The dialog confirmed the name as typed; a different file that the new extension
    // lands on must not be replaced unasked.
    std::error_code ec;
    if (path != *chosen && fs::exists(path, ec) &&
        !prompts.Question(path + " already exists.\nDo you want to replace it?"))
        return false;
    // The exit command stays in the buffer: recording goes on after it.
    script.recorded.push_back(0x0C);
    if (const auto error = WriteFileWhole(path, script.recorded)) {
        prompts.Message(*error);
        return false;
    }
    return true;
}

void ClearScript(ScriptBuffer& script) {
    script.ClearRecording();
}

bool LoadScript(ScriptBuffer& script, Prompts& prompts, const std::string& folder) {
    const auto chosen = prompts.OpenFile(kLoadScriptTitle, ScriptFileFilter(), folder);
    if (!chosen || chosen->empty())
        return false;
    return LoadScriptFile(script, prompts, *chosen);
}

bool LoadScriptFile(ScriptBuffer& script, Prompts& prompts, const std::string& path) {
    std::string error;
    auto bytes = ReadFileWhole(path, error);
    if (!bytes) {
        prompts.Message(error);
        return false;
    }
    script.loaded = std::move(*bytes);
    script.nextPos = 1;
    script.SetAddressLabel(0);
    script.SetCounter(0);
    script.display.name = fs::path(path).stem().string();
    script.setscrpstat(ScriptStatus::Loaded);
    return true;
}

} // namespace q7
