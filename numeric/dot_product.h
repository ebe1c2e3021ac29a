#pragma once

#include <cstdint>

namespace mobrelva {

// Sum of p[i] * q[i], the products added in consecutive pairs:
// ((0 + (p0 q0 + p1 q1)) + (p2 q2 + p3 q3)) + ..., an odd last product alone.
double dot_product(const double* p, const double* q, int64_t count);

}  // namespace mobrelva
