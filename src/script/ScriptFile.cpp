/*
 * Moves script bytes between a ScriptBuffer and disk, with Prompts asking for names and showing
 * failures. Saving settles the file name, appends the exit command to recorded and writes that
 * buffer. Loading runs from dialog to path to bytes: LoadScript calls LoadScriptFile, which calls
 * LoadScriptBytes, and the buffer changes in that last step, so a cancel or a failed read ends
 * before it.
 */
#include "script/ScriptFile.h"

#include "link/DataFolder.h"
#include "link/WholeFile.h"

#include <filesystem>
#include <system_error>

namespace q7 {
namespace fs = std::filesystem;

namespace {

bool MakeFolder(const fs::path& dir) {
    std::error_code ec;
    // ec is not looked at, and an existing folder is no error here; the writability test alone
    // decides.
    fs::create_directories(dir, ec);
    return FolderWritable(dir.string());
}

} // namespace

FileFilter ScriptFileFilter() {
    return {"Q7 Script Object", "*.Q7ScrpObj"};
}

std::string ScriptFolder(const std::string& toolFolder, const std::string& documentsFolder) {
    // An installed copy's program folder is the system's: the documents folder only.
    const std::string tool = InstalledCopy(toolFolder) ? std::string() : toolFolder;
    for (const std::string& base : {tool, documentsFolder}) {
        // An empty base must be skipped, or the relative path "Trellon" would be created in the
        // current directory.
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
    // What follows the last dot is replaced: "demo" and "demo.txt" both give "demo.Q7ScrpObj", but
    // "v1.2" gives "v1.Q7ScrpObj".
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
    if (const Status written = WriteFileWhole(path, script.recorded); !written) {
        prompts.Message(written.Message());
        return false;
    }
    return true;
}

void ClearScript(ScriptBuffer& script) {
    script.ClearRecording();
}

bool LoadScript(ScriptBuffer& script, Prompts& prompts, const std::string& folder) {
    const auto chosen = prompts.OpenFile(kLoadScriptTitle, {ScriptFileFilter()}, folder);
    if (!chosen || chosen->empty())
        return false;
    const Status loaded = LoadScriptFile(script, *chosen);
    if (!loaded)
        prompts.Message(loaded.Message());
    return loaded.Ok();
}

Status LoadScriptFile(ScriptBuffer& script, const std::string& path) {
    Result<ByteString> bytes = ReadFileWhole(path, kScriptMaxBytes);
    if (!bytes)
        return Fail(bytes.Message());
    LoadScriptBytes(script, std::move(bytes).Value(), fs::path(path).stem().string());
    return Success();
}

void LoadScriptBytes(ScriptBuffer& script, ByteString bytes, const std::string& name) {
    script.loaded = std::move(bytes);
    ++script.loadCount;
    script.nextPos = 1;
    script.SetAddressLabel(0);
    script.SetCounter(0);
    script.display.name = name;
    // The status goes last, when bytes, position, counter and name already belong to the new
    // script. Loaded also keeps ScriptBuffer::Recording true.
    script.setscrpstat(ScriptStatus::Loaded);
}

} // namespace q7
