// Differentiating the Nyström system (I + c K') v = f with respect to d gives
// (I + c K') dv/dd = -c (dK'/dd) v + df/dd, whose right-hand side is formed
// from the stored kernel, since dE(z)/dz = -z E(z).  With respect to h the
// nodes x_j = (h/2)(1 +- xi) and the factor c = h/(2 sqrt(2 pi)) move too.
// The right-hand sides are solved with the stored factors, side by side.
//
// The three row sums over the kernel are taken in one pass over it, two
// columns at a time with SSE2; each term is formed exactly as written, and
// the partial sums of columns j mod 4 are added in a fixed order, so the
// result is the same on every machine.
#include "runlength/solve_sensitivity_equations.h"

#include <emmintrin.h>

#include "numeric/exp_rational.h"
#include "numeric/lu_solve.h"
#include "numeric/normal_cdf.h"
#include "runlength/normal_density.h"

namespace mobrelva {

namespace {

// Partial sums of the columns j = 0, 1 (mod 4) and j = 2, 3 (mod 4).
struct row_sum {
    __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
    void add(int j, __m128d terms) {
        if (j % 4 == 0) low = _mm_add_pd(low, terms);
        else high = _mm_add_pd(high, terms);
    }
    double total() const {
        const __m128d both = _mm_add_pd(low, high);
        return _mm_cvtsd_f64(both) + _mm_cvtsd_f64(_mm_unpackhi_pd(both, both));
    }
};

// For row m of the kernel G (n even):
//   sum_n = sum_j ((x_j - d) - x_m) G[m][j] N_j
//   sum_p = sum_j ((x_j - d) - x_m) G[m][j] P_j
//   sum_h = sum_j (0.5 - 0.5 (x_j - x_m) ((x_j - d) - x_m)) G[m][j] N_j   (with_dh)
void kernel_row_sums(int n, int m, const double* x, const double* shifted, const double* g, const double* N,
                     const double* P, bool with_dh, double* sum_n, double* sum_p, double* sum_h) {
    const __m128d xm = _mm_set1_pd(x[m]);
    const __m128d half = _mm_set1_pd(0.5);
    row_sum sn, sp, sh;
    for (int j = 0; j < n; j += 2) {
        const __m128d u = _mm_sub_pd(_mm_loadu_pd(shifted + j), xm);
        const __m128d gj = _mm_loadu_pd(g + j);
        const __m128d ug = _mm_mul_pd(u, gj);
        const __m128d nj = _mm_loadu_pd(N + j);
        sn.add(j, _mm_mul_pd(ug, nj));
        sp.add(j, _mm_mul_pd(ug, _mm_loadu_pd(P + j)));
        if (with_dh) {
            const __m128d moved = _mm_mul_pd(_mm_mul_pd(half, _mm_sub_pd(_mm_loadu_pd(x + j), xm)), u);
            sh.add(j, _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(half, moved), gj), nj));
        }
    }
    *sum_n = sn.total();
    *sum_p = sp.total();
    if (with_dh) *sum_h = sh.total();
}

// What the three pieces of the solve share: the record's nodes, kernel,
// start row and solutions at the nodes, and x_j - d.
struct sensitivity_frame {
    int n;
    double d, h, c, r;
    bool with_dh;
    int columns;  // right-hand sides solved side by side: 2, or 3 with the h-derivatives
    const double* x;
    const double* G;
    const double* k;
    const double* N;
    const double* P;
    double shifted[rl_nodes];
};

// The right-hand sides, columns of s by rows: dN/dd, -dP/dd and (with the
// h-derivatives) dN/dh at the nodes.  None depends on another's solution,
// so the stored factors solve them side by side.  The last solution is
// left in the record's scratch vector.
void solve_node_derivatives(const sensitivity_frame& f, rl_record* record, double* s) {
    const int n = f.n;
    double sum_n[rl_nodes], sum_p[rl_nodes], sum_h[rl_nodes], density[rl_nodes];
    double arg[rl_nodes] = {};
    for (int m = 0; m < n; ++m)
        kernel_row_sums(n, m, f.x, f.shifted, f.G + m * n, f.N, f.P, f.with_dh, &sum_n[m], &sum_p[m], &sum_h[m]);
    for (int m = 0; m < n; ++m) arg[m] = f.d + f.x[m];
    guarded_density(arg, density, n, record->avx2 != 0);
    const int columns = f.columns;
    for (int m = 0; m < n; ++m) {
        s[columns * m] = -f.c * sum_n[m];
        s[columns * m + 1] = f.r * density[m] + f.c * sum_p[m];
        if (f.with_dh) s[columns * m + 2] = -f.r * sum_h[m];
    }
    lu_solve(record->system_matrix, s, n, columns, record->solver_work, LU_SOLVE_ONLY);
    for (int m = 0; m < n; ++m) record->sens_vector[m] = s[columns * m + columns - 1];
}

// dN0/dk and dP0/dk at the start value 0.  Two running sums, each in its own
// order, side by side so that their chains of additions overlap.  With
// finite terms the only exception here is overflow, whichever sum meets it
// first.
void start_derivatives_dk(const sensitivity_frame& f, const double* s, rl_record* record) {
    double sum_n_dk = 0.0, sum_p_dk = 0.0;
    for (int j = 0; j < f.n; ++j) {
        sum_n_dk += (f.shifted[j] * f.N[j] + s[f.columns * j]) * f.k[j];
        sum_p_dk += (s[f.columns * j + 1] - f.shifted[j] * f.P[j]) * f.k[j];
    }
    record->cycle_length_dk = -f.c * sum_n_dk;
    record->return_prob_dk = f.r * exp_rational(-(0.5 * f.d) * f.d) + f.c * sum_p_dk;
}

// dN0/dh, then dP0/dh = P(h) / N(h) * dN0/dh, with P(h) and N(h) from the
// kernel row of the upper boundary (the start row itself when h is exactly
// zero).
void start_derivatives_dh(const sensitivity_frame& f, const double* s, rl_record* record) {
    const int n = f.n;
    {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum += 0.5 * (s[f.columns * j + 2] * f.h + (1.0 - f.x[j] * f.shifted[j]) * f.N[j]) * f.k[j];
        record->cycle_length_dh = f.r * sum;
    }
    double arg[rl_nodes] = {}, density[rl_nodes];
    double sum_boundary_n = 0.0, sum_boundary_p = 0.0;
    if (f.h != 0.0) {
        for (int l = 0; l < n; ++l) arg[l] = (f.x[l] - f.h) - f.d;
        guarded_density(arg, density, n, record->avx2 != 0);
        for (int l = 0; l < n; ++l) density[l] = node_weight(l) * density[l];
    } else {
        for (int l = 0; l < n; ++l) density[l] = f.k[l];
    }
    for (int l = 0; l < n; ++l) {
        sum_boundary_n += density[l] * f.N[l];
        sum_boundary_p += density[l] * f.P[l];
    }
    record->return_prob_dh =
        (normal_cdf(-(f.d + f.h)) + f.c * sum_boundary_p) * record->cycle_length_dh / (1.0 + f.c * sum_boundary_n);
}

}  // namespace

int32_t solve_sensitivity_equations(double d, double h, rl_record* record) {
    sensitivity_frame f{};
    f.n = record->node_count;
    f.d = d;
    f.h = h;
    f.c = h * half_inv_sqrt_2pi;
    f.r = inv_sqrt_2pi;
    f.with_dh = record->skip_dh == 0;
    f.columns = f.with_dh ? 3 : 2;
    f.x = record->nodes;
    f.G = record->kernel_matrix;
    f.k = record->start_row;
    f.N = record->cycle_at_nodes;
    f.P = record->return_at_nodes;
    for (int j = 0; j < f.n; ++j) f.shifted[j] = f.x[j] - d;

    double s[3 * rl_nodes];
    solve_node_derivatives(f, record, s);
    start_derivatives_dk(f, s, record);
    if (f.with_dh) start_derivatives_dh(f, s, record);
    return 0;
}

}  // namespace mobrelva
