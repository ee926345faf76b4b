#pragma once
#include <cstdint>

namespace DeclaratiesADF {

// Returns after at least the given milliseconds; 0 or less returns at once.
// Other threads run meanwhile.
void Wacht(std::int64_t milliseconds);

}  // namespace DeclaratiesADF
