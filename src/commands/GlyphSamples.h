#pragma once
// The sample glyphs the "Samples" radio group of the add-character panel offers, as
// the edit-line text they put in place.

#include <string>
#include <string_view>
#include <vector>

namespace q7 {

// Entry captions for a group: group 0 "Diam", "...", "Play", "Rew"; group 1 "...",
// "Play", "Face"; group 2 "Play", "Stop", "Next", "Pause". Empty for other groups.
std::vector<std::string_view> GlyphSampleNames(int group);

// The text of one entry; empty for an entry the group does not have.
std::string GlyphSampleText(int group, int entry);

} // namespace q7
