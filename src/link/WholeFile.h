#pragma once
// Reading and writing files as one piece. Every file the tool writes (pictures, scripts,
// ROM images, lists, captured sound) goes through WriteFileWhole, so a full disk, a
// missing folder or a crash never leaves half a file or a damaged old one.

#include "link/Bytes.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>

namespace q7 {

// Writes bytes to a new file beside path (a name of its own, created exclusively),
// flushes it to the disk where the system allows, then renames it over path. On any
// failure the temporary file is removed and path stays as it was. Returns the error text
// for the user, or nothing on success.
std::optional<std::string> WriteFileWhole(const std::string& path, std::span<const Byte> bytes);

// Reads a whole file. A folder, a missing file, a read error or a file longer than
// maxBytes returns nothing and sets errorText.
std::optional<ByteString>
ReadFileWhole(const std::string& path, std::string& errorText,
              std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

} // namespace q7
