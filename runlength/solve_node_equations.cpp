#include "runlength/solve_node_equations.h"

#include <emmintrin.h>

#include "numeric/lu_solve.h"
#include "numeric/normal_cdf.h"
#include "runlength/normal_density.h"

namespace mobrelva {

namespace {

void lay_out_work_area(rl_record* record) {
    double* w = record->work;
    record->node_count = rl_nodes;
    record->nodes = w + rl_offset_nodes;
    record->system_matrix = w + rl_offset_system_matrix;
    record->kernel_matrix = w + rl_offset_kernel_matrix;
    record->start_row = w + rl_offset_start_row;
    record->sens_vector = w + rl_offset_sens_vector;
    record->return_at_nodes = w + rl_offset_return_at_nodes;
    record->cycle_at_nodes = w + rl_offset_cycle_at_nodes;
    record->solver_work = w + rl_offset_solver_work;
}

constexpr int n = rl_nodes;
constexpr int half = n / 2;
static_assert(n % 2 == 0, "the rows are built two columns at a time");

// The 24 Gauss-Legendre nodes on [0, h] in increasing order, with midpoint
// m = h/2 and half-length m, and their weights.
void place_nodes(double m, double* x, double* w) {
    for (int i = 0; i < half; ++i) {
        x[i] = m * (1.0 - gauss_legendre_24.abscissa[half - 1 - i]);
        x[half + i] = m * (1.0 + gauss_legendre_24.abscissa[i]);
    }
    for (int i = 0; i < n; ++i) w[i] = node_weight(i);
}

// The steps z = x_j - d - x_i of the whole kernel first (x_i - x_i is -d
// itself), their densities in one call, then the weighted kernel and the
// system rows; two columns to an SSE2 register, each lane's operations
// those of its column alone.  The only exception any of it can raise is
// overflow (in z, or in -(0.5 z) z), so no order of the rows or lanes
// changes the kind of a fault.
void build_kernel(double d, double c, const double* x, const double* w, const double* shifted, rl_record* record) {
    double* kernel = record->kernel_matrix;
    double* system = record->system_matrix;
    for (int i = 0; i < n; ++i) {
        const __m128d xi = _mm_set1_pd(x[i]);
        double* krow = kernel + i * n;
        for (int j = 0; j < n; j += 2) _mm_storeu_pd(krow + j, _mm_sub_pd(_mm_loadu_pd(shifted + j), xi));
        krow[i] = -d;
    }
    guarded_density(kernel, kernel, n * n, record->avx2 != 0);
    const __m128d cs = _mm_set1_pd(c);
    const __m128d sign = _mm_set1_pd(-0.0);
    for (int i = 0; i < n; ++i) {
        double* krow = kernel + i * n;
        double* srow = system + i * n;
        for (int j = 0; j < n; j += 2) {
            const __m128d v = _mm_mul_pd(_mm_xor_pd(_mm_loadu_pd(w + j), sign), _mm_loadu_pd(krow + j));
            _mm_storeu_pd(krow + j, v);
            _mm_storeu_pd(srow + j, _mm_mul_pd(v, cs));
        }
        srow[i] = krow[i] * c + 1.0;
    }
}

// P and N at the nodes: one factorisation, then both right-hand sides
// (Phi(-x_i - d), the probability of a reset from node i in one step, and 1)
// solved side by side, each with exactly the arithmetic of a solve of its
// own.  When the factorisation fails nothing further is written.
int32_t solve_return_and_cycle(double d, const double* x, rl_record* record) {
    double* p = record->return_at_nodes;
    double* cycle = record->cycle_at_nodes;
    for (int i = 0; i < n; ++i) p[i] = normal_cdf((-x[i]) - d);
    double both[2 * n];
    for (int i = 0; i < n; ++i) {
        both[2 * i] = p[i];
        both[2 * i + 1] = 1.0;
    }
    const int32_t status = lu_solve(record->system_matrix, both, n, 2, record->solver_work, LU_FACTOR_SOLVE);
    if (status != 0) return status;
    for (int i = 0; i < n; ++i) {
        p[i] = both[2 * i];
        cycle[i] = both[2 * i + 1];
    }
    return 0;
}

}  // namespace

int32_t solve_node_equations(double d, double h, rl_record* record) {
    lay_out_work_area(record);

    // Midpoint and half-length of [0, h]; c w_j E(z) is the quadrature weight
    // times the normal density.
    const double m = 0.5 * h;
    const double c = m * inv_sqrt_2pi;

    double* x = record->nodes;
    double w[n];
    place_nodes(m, x, w);

    // x_j - d, the step from 0 to node j less the drift, serves every row.
    double shifted[n], density[n];
    for (int j = 0; j < n; ++j) shifted[j] = x[j] - d;
    guarded_density(shifted, density, n, record->avx2 != 0);
    for (int i = 0; i < n; ++i) record->start_row[i] = w[i] * density[i];

    build_kernel(d, c, x, w, shifted, record);
    return solve_return_and_cycle(d, x, record);
}

}  // namespace mobrelva
