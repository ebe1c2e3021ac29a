// Quasi-stationary distributions (Darroch and Seneta 1965) of the
// discretised chains.
//
// Method: inverse iteration pi <- pi (I - K)^{-1} / |.|_1 with the
// subtraction-free factorisation of banded_system.h; every sum adds
// positive terms.  It converges at the ratio (1 - lambda_1) / (1 - |lambda_2|),
// about 1 / ARL0 for the long in-control runs of practice.  Where runs are
// short (lambda_1 < 1/2, an in-control ARL below 2) that ratio can approach
// 1 (every eigenvalue near 0), and power iteration pi <- pi K / |.|_1, at
// the ratio |lambda_2| / lambda_1, takes over.
//
// Convergence: the change of successive iterates falls geometrically at
// the observed ratio q; the distance to the limit is at most the last
// change times q / (1 - q) once q settles below 1.  The iteration stops
// when that bound is below 1e-15 and reports it, or when the changes have
// fallen from their first by eight orders to the rounding floor of the
// masses (4e-15), reporting four times the floor.  Convergence is never
// taken from agreement between two resolutions, which can share an
// unconverged state.
#include "designer/chain/quasi_stationary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "designer/model/errors.h"

namespace mobrelva_designer {

namespace {

constexpr int max_iterations = 20000;
constexpr double target = 1e-15;
// Successive iterates of a converged distribution differ by a few ulps of
// each mass: l1 changes up to this are rounding.
constexpr double rounding_floor = 16 * std::numeric_limits<double>::epsilon();
// The ratio must hold steady over two steps to be trusted for the bound.
constexpr double settled = 0.05;

double normalise(std::vector<double>& v) {
    const double total = std::accumulate(v.begin(), v.end(), 0.0);
    for (double& x : v) x /= total;
    return total;
}

double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
    return sum;
}

std::vector<double> times_kernel(const std::vector<double>& pi, const std::vector<double>& kernel) {
    const std::size_t n = pi.size();
    std::vector<double> out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double p = pi[i];
        if (p == 0) continue;
        const double* row = &kernel[i * n];
        for (std::size_t j = 0; j < n; ++j) out[j] += p * row[j];
    }
    return out;
}

}  // namespace

QuasiStationary quasi_stationary(const BandedSystem& system, const std::vector<double>& kernel,
                                 std::vector<double> start) {
    std::vector<double> pi = std::move(start);
    normalise(pi);
    bool power = false;
    double first_change = -1, last_change = -1, last_ratio = -1;
    for (int iteration = 0; iteration < max_iterations; ++iteration) {
        std::vector<double> next = power ? times_kernel(pi, kernel) : system.solve_transposed(pi);
        if (!std::isfinite(next.back())) {
            // (I - K) singular to working precision: pi is its null vector.
            return {pi, 0.0};
        }
        const double total = normalise(next);
        // |pi (I - K)^{-1}|_1 = 1 / (1 - lambda) at the limit; |pi K|_1 = lambda.
        const double lambda = power ? total : 1.0 - 1.0 / total;
        if (!power && !(lambda >= 0.5)) {
            power = true;
            first_change = last_change = last_ratio = -1;
            continue;
        }
        const double change = distance(next, pi);
        pi.swap(next);
        if (change == 0) return {pi, 0.0};
        if (first_change < 0) first_change = change;
        // At the rounding floor the changes stop falling: accept them there
        // once they have fallen far from the first.
        if (change <= rounding_floor && change <= 1e-8 * first_change) return {pi, 4 * rounding_floor};
        if (last_change > 0) {
            const double ratio = change / last_change;
            if (ratio < 1 && last_ratio > 0 && std::fabs(ratio - last_ratio) <= settled * last_ratio) {
                const double bound = change * ratio / (1 - ratio);
                if (bound <= target) return {pi, bound};
            }
            last_ratio = ratio;
        }
        last_change = change;
    }
    throw Unresolved("quasi_stationary", "the quasi-stationary distribution did not converge");
}

double steady_state_average(const QuasiStationary& pi, const BandedSystem& out_of_control, double& bound) {
    const std::vector<double> v = out_of_control.solve(std::vector<double>(out_of_control.nodes() + 1, 1.0));
    bound = std::numeric_limits<double>::infinity();
    if (!std::isfinite(v.back())) return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (std::size_t j = 0; j < v.size(); ++j) sum += pi.mass[j] * v[j];
    bound = pi.change * *std::max_element(v.begin(), v.end());
    return sum;
}

}  // namespace mobrelva_designer
