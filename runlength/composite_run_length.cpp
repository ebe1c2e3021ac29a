// Nyström's method on a composite Gauss-Legendre rule.  For one side with
// step mean d, the probability Q(u) of crossing h before falling to 0, and
// the expected number of steps N(u) until the sum leaves (0, h], started at
// u, solve
//     Q(u) = Phi(u + d - h) + int_0^h Q(y) phi(y - u - d) dy,
//     N(u) = 1              + int_0^h N(y) phi(y - u - d) dy,
// and the run length from 0 is N(0) / Q(0).  The kernel phi(y - u - d) has
// width 1 whatever h is, so a single 24-point rule stops resolving it for h
// beyond about 12; the composite rule keeps the nodes of each panel as close
// as the single rule's on a panel of that width.
//
// Accuracy: on panels no wider than 12 the run length is within 1e-7
// relative of a 64-or-more-node long-double evaluation for run lengths up to
// 1e7 (the test of the design check shows the bound on a grid of d and h).
#include "runlength/composite_run_length.h"

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/lu_solve.h"
#include "numeric/normal_cdf.h"
#include "runlength/normal_density.h"

namespace mobrelva {

namespace {

struct composite_rule {
    double* x;  // nodes, ascending in [0, h]
    double* w;  // weights of the nodes, the panels' half-widths included
    int32_t n;
};

composite_rule lay_out_rule(double h, int32_t panels, double* x, double* w) {
    constexpr int half = rl_nodes / 2;
    const double panel_half = 0.5 * h / panels;
    int32_t l = 0;
    for (int32_t p = 0; p < panels; ++p) {
        const double centre = panel_half * (2 * p + 1);
        for (int i = 0; i < half; ++i, ++l) {
            x[l] = centre - panel_half * gauss_legendre_24.abscissa[half - 1 - i];
            w[l] = panel_half * gauss_legendre_24.weight[half - 1 - i];
        }
        for (int i = 0; i < half; ++i, ++l) {
            x[l] = centre + panel_half * gauss_legendre_24.abscissa[i];
            w[l] = panel_half * gauss_legendre_24.weight[i];
        }
    }
    return {x, w, l};
}

// Run length from 0 of one side with step mean d; +infinity when Q(0) is
// too small beside N(0) for the quotient to be finite.
int32_t side_run_length(double d, double h, const composite_rule& rule, bool avx2, double* storage,
                        double* arl) {
    const int32_t n = rule.n;
    double* a = storage;
    double* b = a + static_cast<std::ptrdiff_t>(n) * n;
    double* solver_work = b + 2 * n;
    // The steps x_j - x_i - d of every row, their densities in place in one
    // call, then the weighted kernel, two columns to an SSE2 register (n is
    // a multiple of 24).  Each value is formed by the operations of its
    // entry alone; the only exception any of them can raise is overflow, so
    // no order of rows or lanes changes the kind of a fault.
    for (int32_t i = 0; i < n; ++i) {
        double* row = a + static_cast<std::ptrdiff_t>(i) * n;
        const __m128d xi = _mm_set1_pd(rule.x[i]), ds = _mm_set1_pd(d);
        for (int32_t j = 0; j < n; j += 2)
            _mm_storeu_pd(row + j, _mm_sub_pd(_mm_sub_pd(_mm_loadu_pd(rule.x + j), xi), ds));
    }
    guarded_density(a, a, n * n, avx2);
    const __m128d r = _mm_set1_pd(inv_sqrt_2pi), sign = _mm_set1_pd(-0.0);
    for (int32_t i = 0; i < n; ++i) {
        double* row = a + static_cast<std::ptrdiff_t>(i) * n;
        for (int32_t j = 0; j < n; j += 2) {
            const __m128d weight = _mm_xor_pd(_mm_mul_pd(_mm_loadu_pd(rule.w + j), r), sign);
            _mm_storeu_pd(row + j, _mm_mul_pd(weight, _mm_loadu_pd(row + j)));
        }
        row[i] += 1.0;
        b[2 * i] = normal_cdf(rule.x[i] + d - h);
        b[2 * i + 1] = 1.0;
    }
    const int32_t status = lu_solve(a, b, n, 2, solver_work, LU_FACTOR_SOLVE);
    if (status != 0) return status;

    double q0 = normal_cdf(d - h), n0 = 1.0;
    for (int32_t j = 0; j < n; ++j) {
        const double start = (rule.w[j] * inv_sqrt_2pi) * guarded_density(rule.x[j] - d);
        q0 += start * b[2 * j];
        n0 += start * b[2 * j + 1];
    }
    // N(0) >= 1, and no run length of interest comes near 1e300.
    *arl = q0 > n0 * 1e-300 ? n0 / q0 : std::numeric_limits<double>::infinity();
    return 0;
}

}  // namespace

int32_t composite_run_length(double mean, double k, double h, bool two_sided, int32_t panels, bool avx2,
                             double* storage, double* arl) {
    const int32_t n = rl_nodes * panels;
    // The nodes and weights take the last 2n doubles of the storage.
    double* x = storage + composite_storage_doubles(panels) - 2 * static_cast<std::size_t>(n);
    const composite_rule rule = lay_out_rule(h, panels, x, x + n);

    const double d_upper = mean - k;
    double upper = 0.0;
    if (const int32_t status = side_run_length(d_upper, h, rule, avx2, storage, &upper); status != 0) return status;
    if (!two_sided) {
        *arl = upper;
        return 0;
    }
    // At mean +-0 the lower side's drift is the upper side's double, and so
    // is its run length.
    const double d_lower = -(mean + k);
    double lower = upper;
    if (std::bit_cast<uint64_t>(d_lower) != std::bit_cast<uint64_t>(d_upper)) {
        if (const int32_t status = side_run_length(d_lower, h, rule, avx2, storage, &lower); status != 0) return status;
    }
    // 1/inf is 0: a side that never signals adds no rate.
    const double rate = 1.0 / upper + 1.0 / lower;
    *arl = rate > 0.0 ? 1.0 / rate : std::numeric_limits<double>::infinity();
    return 0;
}

}  // namespace mobrelva
