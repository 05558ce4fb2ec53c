#pragma once
// Panel side lengths from the resolution codes of a version reply or a ROM image.

namespace q7 {

// Pixels for a known code, -1 for any other ("? Unknown").
int ResolutionFromCode(int code);

} // namespace q7
