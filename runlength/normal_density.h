// The normal density factor shared by the quadrature and the derivative
// equations, and the node weights.
#pragma once

#include "numeric/exp_rational.h"
#include "runlength/gauss_legendre_24.h"
#include "runlength/rl_record.h"

namespace mobrelva {

// 1/sqrt(2 pi) and 1/(2 sqrt(2 pi)).
inline constexpr double inv_sqrt_2pi = 0.3989422804014327;
inline constexpr double half_inv_sqrt_2pi = 0.19947114020071635;

// The guarded density factor E(z) = exp(-z^2/2), exactly 0 when the exponent
// is at or below the underflow limit of exp_rational.
inline double guarded_density(double z) {
    const double e = -(0.5 * z) * z;
    return e > exp_underflow_limit ? exp_rational(e) : 0.0;
}

// out[i] = guarded_density(z[i]) for i < count, two at a time with SSE2, or
// with `avx2` (the caller has found the processor to have it, see
// numeric/cpu_features.h) four at a time with AVX2.  Bit for bit the same
// values and the same exceptions: the same operations on each lane.  z and
// out may be the same array.
void guarded_density(const double* z, double* out, int count, bool avx2);

// The four-lane form (normal_density_avx2.cpp); only for a processor with AVX2.
void guarded_density_avx2(const double* z, double* out, int count);

// Weight of node l of the 24 nodes in ascending order: the rule's entries run
// from the centre outward, so the lower half takes them in reverse.
inline double node_weight(int l) {
    constexpr int half = rl_nodes / 2;
    return l < half ? gauss_legendre_24.weight[half - 1 - l] : gauss_legendre_24.weight[l - half];
}

}  // namespace mobrelva
