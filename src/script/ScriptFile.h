#pragma once
// Script object files: the recorded command bytes followed by the exit command 0x0C,
// nothing else. Saving goes through WriteFileWhole, so a failure never leaves half a
// script behind.

#include "link/Bytes.h"
#include "link/Result.h"
#include "link/Services.h"
#include "script/ScriptBuffer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

inline constexpr std::string_view kScriptExtension = ".Q7ScrpObj";
inline constexpr std::string_view kSaveScriptTitle = "Enter filename to save script object to";
// The largest script object "Load" reads: far more than any module's script memory,
// and a bound for a file that is not a script at all.
inline constexpr std::size_t kScriptMaxBytes = std::size_t{16} << 20;

inline constexpr std::string_view kLoadScriptTitle = "Enter filename to load script object from";
FileFilter ScriptFileFilter();

// The folder the script dialogs start in: "Trellon" inside toolFolder, or inside
// documentsFolder when the tool folder is not writable or is an installed copy's
// (InstalledCopy). Created when missing; empty when neither can be made.
std::string ScriptFolder(const std::string& toolFolder, const std::string& documentsFolder);

// The chosen name with its extension replaced by (or extended with) ".Q7ScrpObj".
std::string ScriptFileName(const std::string& chosen);

// "Save Script": asks for a name, appends 0x0C to recorded and writes it. False when
// cancelled or failed (the failure has been shown).
bool SaveScript(ScriptBuffer& script, Prompts& prompts, const std::string& folder);
// "Clear Script": empties recorded; the loaded script stays.
void ClearScript(ScriptBuffer& script);
// "Load": asks for a file and makes it the loaded script, ready to run from its start.
// A file that cannot be read leaves everything as it was.
bool LoadScript(ScriptBuffer& script, Prompts& prompts, const std::string& folder);
// The part of "Load" after the dialog. A file that cannot be read changes nothing and
// fails with the reason.
Status LoadScriptFile(ScriptBuffer& script, const std::string& path);
// Makes bytes the loaded script object, ready to run from its start, as loading a
// file does; name is what the script view shows for it.
void LoadScriptBytes(ScriptBuffer& script, ByteString bytes, const std::string& name);

} // namespace q7
