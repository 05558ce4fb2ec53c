#pragma once
// A file of JSON lines (--log-json): one object per line, put in place when the run ends
// so that a failed run never leaves a cut file in place of an older one without saying so.

#include "link/Result.h"
#include "link/WholeFile.h"
#include "json/Json.h"

#include <optional>
#include <string>

namespace q7 {

class JsonLinesFile {
  public:
    Status Open(const std::string& path);
    bool IsOpen() const { return m_file.has_value(); }
    void Write(const JsonValue& value);
    // Puts the file in place; the first write error, if any, instead.
    Status Finish();

  private:
    void WriteBuffer();
    std::optional<FileReplacer> m_file;
    std::string m_buffer;
    Status m_status = Success();
};

} // namespace q7
