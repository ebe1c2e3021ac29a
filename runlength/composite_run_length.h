// Run length of a CUSUM scheme on a finer rule than the search's 24 nodes,
// for decision intervals too wide for them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mobrelva {

// The most panels the module uses: [0, h] is cut into equal panels,
// each carrying the 24-point Gauss-Legendre rule.
inline constexpr int32_t composite_max_panels = 4;

// The caller's storage for one evaluation on `panels` panels: the system
// matrix, two right-hand sides, the solver's scratch (3n doubles and n
// 32-bit integers), the nodes and the weights.
inline constexpr std::size_t composite_storage_doubles(int32_t panels) {
    const std::size_t n = static_cast<std::size_t>(24 * panels);
    return n * n + 2 * n + 3 * n + (n * sizeof(int32_t) + sizeof(double) - 1) / sizeof(double) + 2 * n;
}

// Average run length from 0 at process mean `mean` of the scheme (k, h),
// one-sided (upper) or two-sided (1/L = 1/L+ + 1/L-), on the composite
// 24-point rule of `panels` panels (1 or more), in `storage` of
// composite_storage_doubles(panels); `avx2` as for guarded_density.  Solves
// directly for the probability Q = 1 - P of crossing h, so that no
// cancellation in 1 - P limits large run lengths.  Writes +infinity when Q(0)
// is too small for the quotient to be finite.  Returns 0, or lu_solve's
// nonzero code when a system cannot be solved.
int32_t composite_run_length(double mean, double k, double h, bool two_sided, int32_t panels, bool avx2,
                             double* storage, double* arl);

}  // namespace mobrelva
