#pragma once

#include <cstdint>

namespace mobrelva {

// v * 2^n by rewriting the exponent field of v (no subnormal arithmetic):
// +0 stays +0; a result exponent field of 2047 or more gives +inf with the
// hardware overflow signal; one of 0 or less gives +0.
double scale_by_pow2(double v, int32_t n);

}  // namespace mobrelva
