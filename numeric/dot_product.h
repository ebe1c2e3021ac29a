#pragma once

#include <cstdint>

namespace mobrelva {

// Sum of p[i] * q[i], the products added in consecutive pairs:
// ((0 + (p0 q0 + p1 q1)) + (p2 q2 + p3 q3)) + ..., an odd last product alone.
// Each pair is summed before it reaches the running sum; the order is part
// of the result and must not be rearranged.  Defined here so that the
// substitutions of the solver inline it.
inline double dot_product(const double* p, const double* q, int64_t count) {
    double sum = 0.0;
    int64_t i = 0;
    for (; i + 1 < count; i += 2) sum += p[i] * q[i] + p[i + 1] * q[i + 1];
    if (i < count) sum += p[i] * q[i];
    return sum;
}

}  // namespace mobrelva
