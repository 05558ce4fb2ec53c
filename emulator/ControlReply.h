#pragma once
// One reply of --control as its line. Members come out in the order of their names and
// strings are escaped as the replies have always been written, so that a client that
// compares or cuts reply lines sees the same text whatever order they were set in.

#include "json/Json.h"

#include <map>
#include <string>
#include <string_view>

namespace q7emu {

class ControlReply {
  public:
    // A member of that name already set is replaced.
    ControlReply& Set(const std::string& name, q7::JsonValue value);
    // The object on one line, without its line feed.
    std::string Text() const;

  private:
    std::map<std::string, q7::JsonValue> m_members;
};

// A string with its quotes: '"', '\\' and control characters escaped, everything else
// as it is. Bytes that are not UTF-8 become U+FFFD, so the line stays JSON.
std::string ReplyQuote(std::string_view text);

} // namespace q7emu
