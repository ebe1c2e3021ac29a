#pragma once

namespace mobrelva {

// Row b (0..384) serves b/64 <= |x| < (b+1)/64 and holds the coefficients
// T0..T4 of a quartic in t = (2b+1)/128 - |x| approximating the upper tail
// Q(|x|) = 1 - Phi(|x|).
inline constexpr int normal_tail_rows = 385;
extern const double normal_tail_table[normal_tail_rows][5];

}  // namespace mobrelva
