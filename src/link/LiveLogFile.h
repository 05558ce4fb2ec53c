#pragma once
// The log as it happens, in a file the user chose: each line is written and flushed as
// it is logged, so a crash or a run that goes on for days keeps its record up to the
// last line. The text is what saving the log as text writes (one line each, the
// platform's line ends). An existing file is added to, never replaced.

#include "link/Result.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

class LiveLogFile {
  public:
    // Opens `path` for adding lines; a folder, device or pipe in the way is refused.
    static Result<LiveLogFile> Open(const std::string& path);
    LiveLogFile(LiveLogFile&& other) noexcept;
    LiveLogFile& operator=(LiveLogFile&& other) noexcept;
    LiveLogFile(const LiveLogFile&) = delete;
    LiveLogFile& operator=(const LiveLogFile&) = delete;
    ~LiveLogFile();

    const std::string& Path() const { return m_path; }

    // Writes `line` and a line end and flushes them. On a failure the file is cut back
    // to where the line began, so it never ends in half a line.
    Status Append(std::string_view line);
    // The newest line written is replaced (a progress line counting up takes one line,
    // as in the saved log); with none written since the last Forget it is appended.
    Status ReplaceLast(std::string_view line);
    // The log was cleared: the file keeps its lines, and the next rewrite appends.
    void ForgetLast() { m_lastStart.reset(); }

  private:
    LiveLogFile(std::FILE* file, std::string path, std::uint64_t size);
    Status CutBackTo(std::uint64_t size);

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::uint64_t m_size = 0;                 // bytes in the file, ours included
    std::optional<std::uint64_t> m_lastStart; // where the newest line of ours begins
};

} // namespace q7
