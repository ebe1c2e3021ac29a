// Whether two doubles are the same number to the bit (+0 and -0 differ), for
// reusing a computation whose argument repeats exactly.
#pragma once

#include <cstring>

namespace mobrelva_designer {

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace mobrelva_designer
