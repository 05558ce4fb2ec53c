#pragma once
// The seeds of each fuzz target, made by our own writers: one small valid file per
// record kind the readers handle, and image sets of each shape.

#include "link/Bytes.h"

#include <string>
#include <utility>
#include <vector>

namespace q7fuzz {

using Seeds = std::vector<std::pair<std::string, q7::ByteString>>;

Seeds WmfSeeds();
Seeds EmfSeeds();
Seeds ImageSetSeeds();
// By target name: "wmf", "emf" or "imageset".
Seeds SeedsOf(const std::string& target);

} // namespace q7fuzz
