// Differentiating the Nyström system (I + c K') v = f with respect to d gives
// (I + c K') dv/dd = -c (dK'/dd) v + df/dd, whose right-hand side is formed
// from the stored kernel, since dE(z)/dz = -z E(z).  With respect to h the
// nodes x_j = (h/2)(1 +- xi) and the factor c = h/(2 sqrt(2 pi)) move too.
// Each right-hand side costs one solve with the stored factors.
#include "runlength/solve_sensitivity_equations.h"

#include "numeric/exp_rational.h"
#include "numeric/lu_solve.h"
#include "numeric/normal_cdf.h"
#include "runlength/normal_density.h"

namespace mobrelva {

namespace {

void solve_with_stored_factors(rl_record* record) {
    lu_solve(record->system_matrix, record->sens_vector, record->node_count, 1, record->solver_work,
             LU_SOLVE_ONLY);
}

}  // namespace

int32_t solve_sensitivity_equations(double d, double h, rl_record* record) {
    const int n = record->node_count;
    const double c = h * half_inv_sqrt_2pi;
    const double r = inv_sqrt_2pi;
    const double* x = record->nodes;
    const double* G = record->kernel_matrix;
    const double* k = record->start_row;
    const double* N = record->cycle_at_nodes;
    const double* P = record->return_at_nodes;
    double* s = record->sens_vector;

    // dN/dd at the nodes.
    for (int m = 0; m < n; ++m) {
        const double* g = G + m * n;
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += ((x[j] - d) - x[m]) * g[j] * N[j];
        s[m] = -c * sum;
    }
    solve_with_stored_factors(record);
    {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += ((x[j] - d) * N[j] + s[j]) * k[j];
        record->cycle_length_dk = -c * sum;
    }

    // -dP/dd at the nodes.
    for (int m = 0; m < n; ++m) {
        const double* g = G + m * n;
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += ((x[j] - d) - x[m]) * g[j] * P[j];
        s[m] = r * guarded_density(d + x[m]) + c * sum;
    }
    solve_with_stored_factors(record);
    {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += (s[j] - (x[j] - d) * P[j]) * k[j];
        record->return_prob_dk = r * exp_rational(-(0.5 * d) * d) + c * sum;
    }

    if (record->skip_dh != 0) return 0;

    // dN/dh at the nodes.
    for (int m = 0; m < n; ++m) {
        const double* g = G + m * n;
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += (0.5 - 0.5 * (x[j] - x[m]) * ((x[j] - d) - x[m])) * g[j] * N[j];
        s[m] = -r * sum;
    }
    solve_with_stored_factors(record);
    {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += 0.5 * (s[j] * h + (1.0 - x[j] * (x[j] - d)) * N[j]) * k[j];
        record->cycle_length_dh = r * sum;
    }

    // dP0/dh = P(h) / N(h) * dN0/dh, with P(h) and N(h) from the kernel row of
    // the upper boundary (the start row itself when h is exactly zero).
    double sum_n = 0.0, sum_p = 0.0;
    for (int l = 0; l < n; ++l) {
        const double e = h != 0.0 ? node_weight(l) * guarded_density((x[l] - h) - d) : k[l];
        sum_n += e * N[l];
        sum_p += e * P[l];
    }
    record->return_prob_dh = (normal_cdf(-(d + h)) + c * sum_p) * record->cycle_length_dh / (1.0 + c * sum_n);
    return 0;
}

}  // namespace mobrelva
