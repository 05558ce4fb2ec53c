#pragma once
// Reading and writing files as one piece. Every file the tool writes (pictures, scripts,
// ROM images, lists, captured sound) goes through WriteFileWhole, so a full disk, a
// missing folder or a crash never leaves half a file or a damaged old one.

#include "link/Bytes.h"
#include "link/Result.h"

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace q7 {

// Writes bytes to a new file beside path (a name of its own, created exclusively),
// flushes it to the disk where the system allows, then renames it over path. On any
// failure the temporary file is removed and path stays as it was.
Status WriteFileWhole(const std::string& path, std::span<const Byte> bytes);
// The same for text (lists, fonts): its bytes as they are.
Status WriteFileWhole(const std::string& path, std::string_view text);

// Whether files can be created in folder: tried with a probe file, since permission
// bits alone do not tell (read-only mounts, access lists, a user with every right).
bool FolderWritable(const std::string& folder);

// Reads a whole file. A folder, a missing file, a read error or a file longer than
// maxBytes fails with the reason.
Result<ByteString> ReadFileWhole(const std::string& path,
                                 std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

} // namespace q7
