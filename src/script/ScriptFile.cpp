#include "script/ScriptFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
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

std::string SystemText(int error) {
    return std::strerror(error);
}

std::string TempSuffix() {
    static std::mt19937 gen{std::random_device{}()};
    char text[16];
    std::snprintf(text, sizeof text, ".%08x~", static_cast<unsigned>(gen()));
    return text;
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

std::optional<std::string> WriteFileWhole(const std::string& path, std::span<const Byte> bytes) {
    const fs::path target(path);
    const fs::path temp = fs::path(path + TempSuffix());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return "Cannot create " + path + ": " + SystemText(errno);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            const int error = errno;
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return "Cannot write " + path + ": " + SystemText(error);
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return "Cannot write " + path + ": " + ec.message();
    }
    return std::nullopt;
}

std::optional<ByteString> ReadFileWhole(const std::string& path, std::string& errorText) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        errorText = "Cannot read " + path + ": " + SystemText(EISDIR);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errorText = "Cannot open " + path + ": " + SystemText(errno);
        return std::nullopt;
    }
    ByteString bytes;
    char block[65536];
    while (in) {
        in.read(block, sizeof block);
        bytes.insert(bytes.end(), block, block + in.gcount());
    }
    if (in.bad()) {
        errorText = "Cannot read " + path + ": " + SystemText(errno);
        return std::nullopt;
    }
    return bytes;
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
