#include "cli/accurate_arl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "cli/legendre_rule.h"

namespace mobrelva_host {

namespace {

const long double inv_sqrt_2pi = 1.0L / std::sqrt(2.0L * std::numbers::pi_v<long double>);

long double density(long double z) { return inv_sqrt_2pi * std::exp(-0.5L * z * z); }

// Phi(x) = erfc(-x / sqrt 2) / 2, accurate in both tails.
long double normal_cdf(long double x) { return 0.5L * std::erfc(-x / std::numbers::sqrt2_v<long double>); }

// Solves a x = b for `columns` right-hand sides in place (a: n by n by rows,
// b: n by columns by rows) by Gaussian elimination with partial pivoting.
// False when a pivot is 0.
bool solve_dense(std::vector<long double>& a, std::vector<long double>& b, int n, int columns) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
        if (a[pivot * n + c] == 0) return false;
        if (pivot != c) {
            std::swap_ranges(a.begin() + c * n, a.begin() + (c + 1) * n, a.begin() + pivot * n);
            std::swap_ranges(b.begin() + c * columns, b.begin() + (c + 1) * columns, b.begin() + pivot * columns);
        }
        const long double diagonal = a[c * n + c];
        for (int r = c + 1; r < n; ++r) {
            const long double factor = a[r * n + c] / diagonal;
            if (factor == 0) continue;
            for (int j = c + 1; j < n; ++j) a[r * n + j] -= factor * a[c * n + j];
            for (int j = 0; j < columns; ++j) b[r * columns + j] -= factor * b[c * columns + j];
        }
    }
    for (int c = n - 1; c >= 0; --c)
        for (int j = 0; j < columns; ++j) {
            long double sum = b[c * columns + j];
            for (int i = c + 1; i < n; ++i) sum -= a[c * n + i] * b[i * columns + j];
            b[c * columns + j] = sum / a[c * n + c];
        }
    return true;
}

}  // namespace

int accurate_node_count(double h) {
    constexpr int least = 64, most = 1024;
    if (!(h > 0)) return least;
    const double wanted = std::ceil(3.0 * h / 8.0) * 8.0;
    return wanted <= least ? least : wanted >= most ? most : static_cast<int>(wanted);
}

long double accurate_side_arl(long double d, long double h, int nodes) {
    const int n = nodes > 0 ? nodes : accurate_node_count(static_cast<double>(h));
    // The rule of the last node count, kept: the nodes cost as much as a
    // small solve, and a design or profile asks for the same count again.
    thread_local LegendreRule rule;
    if (rule.nodes.size() != static_cast<std::size_t>(n)) rule = legendre_rule(n);
    const long double half = 0.5L * h;
    std::vector<long double> x(n), w(n);
    for (int j = 0; j < n; ++j) {
        x[j] = half * (1.0L + rule.nodes[j]);
        w[j] = half * rule.weights[j];
    }
    // (I - K) [Q N] = [Phi(x + d - h) 1], K(i, j) = w_j phi(x_j - x_i - d).
    std::vector<long double> a(static_cast<std::size_t>(n) * n), b(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a[i * n + j] = (i == j ? 1.0L : 0.0L) - w[j] * density(x[j] - x[i] - d);
        b[2 * i] = normal_cdf(x[i] + d - h);
        b[2 * i + 1] = 1.0L;
    }
    if (!solve_dense(a, b, n, 2)) return std::numeric_limits<long double>::quiet_NaN();
    long double q0 = normal_cdf(d - h), n0 = 1.0L;
    for (int j = 0; j < n; ++j) {
        const long double start = w[j] * density(x[j] - d);
        q0 += start * b[2 * j];
        n0 += start * b[2 * j + 1];
    }
    if (q0 == 0) return std::numeric_limits<long double>::infinity();
    return n0 / q0;
}

double accurate_arl(const Scheme& scheme, double mean, int nodes) {
    const long double k = scheme.k, h = scheme.h, m = mean;
    const long double upper = accurate_side_arl(m - k, h, nodes);
    if (scheme.sides == Sides::one) return static_cast<double>(upper);
    const long double lower = accurate_side_arl(-(m + k), h, nodes);
    return static_cast<double>(1.0L / (1.0L / upper + 1.0L / lower));
}

double relative_difference(double a, double b) {
    if (a == b) return 0;
    return std::fabs(a - b) / std::fabs(b);
}

}  // namespace mobrelva_host
