#pragma once
// Which icon a message box gets: the core shows plain texts, and most of them say that
// something went wrong ("Autobaud failed", "Open error on ...").

#include <string_view>

namespace q7 {

enum class MessageKind { Information, Warning, Error };

// Error for a failure that stopped an action (an open, a file that could not be
// written), Warning for a refusal the user can put right ("Please select ..."),
// Information otherwise.
MessageKind MessageKindOf(std::string_view text);

} // namespace q7
