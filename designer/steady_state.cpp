// Conditional steady-state ARL (Crosier 1986 uses the same definition for
// CUSUM charts; Knoth gives the Nystrom form).
//
// Method: on one grid, the in-control kernel K0 (drift in_control_mean - k)
// and the out-of-control one K1 (drift mean - k), both with the atom at 0.
// The quasi-stationary distribution pi (atom mass and node masses w_j q(x_j))
// solves pi K0 = lambda pi; inverse iteration pi <- pi (I - K0)^{-1}, with
// the subtraction-free factorisation of side_operator.h, converges at the
// ratio (1 - lambda_1) / |1 - lambda_2|, which is about 1 / ARL0 for the
// long in-control runs of practice.  The out-of-control ARL at every state,
// v = (I - K1)^{-1} 1, weighted by pi gives the result.  Every sum adds
// positive terms.
//
// Accuracy: the grid is the head-start grid (the average covers the whole
// of [0, h]); the estimate is twice the difference against the check grid
// plus the rounding floor of side_arl.h.
#include "designer/steady_state.h"
#include "designer/difference_table.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "designer/arguments.h"
#include "designer/crosier_steady_state.h"
#include "designer/grid.h"
#include "designer/same_bits.h"
#include "designer/side_arl.h"
#include "designer/side_operator.h"

namespace mobrelva_designer {

namespace {

constexpr int max_iterations = 2000;

double steady_state_at(double d1, double d0, double h, Resolution resolution) {
    const Grid grid = make_grid(h, resolution, true);
    SideOperator in_control(grid, d0);
    in_control.factor();
    const int n = in_control.nodes();
    // Start from the mass of the grid itself.
    std::vector<double> pi(n + 1, 1.0);
    for (int j = 0; j < n; ++j) pi[j] = grid.weights[j];
    auto normalise = [](std::vector<double>& v) {
        const double total = std::accumulate(v.begin(), v.end(), 0.0);
        for (double& x : v) x /= total;
    };
    normalise(pi);
    for (int iteration = 0; iteration < max_iterations; ++iteration) {
        std::vector<double> next = in_control.solve_transposed(pi);
        if (!std::isfinite(next[n])) break;  // (I - K0) singular to working precision: pi is its null vector
        normalise(next);
        double change = 0;
        for (int j = 0; j <= n; ++j) change = std::max(change, std::fabs(next[j] - pi[j]));
        pi.swap(next);
        if (change <= 1e-16) break;
    }
    // At the in-control mean itself the out-of-control kernel is K0 again.
    std::unique_ptr<SideOperator> shifted;
    if (!same_bits(d1, d0)) {
        shifted = std::make_unique<SideOperator>(grid, d1);
        shifted->factor();
    }
    const SideOperator& out_of_control = shifted ? *shifted : in_control;
    const std::vector<double> v = out_of_control.solve(std::vector<double>(n + 1, 1.0));
    if (!std::isfinite(v[n])) return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (int j = 0; j <= n; ++j) sum += pi[j] * v[j];
    return sum;
}

}  // namespace

ArlValue steady_state_arl(const Scheme& scheme, double mean, double in_control_mean) {
    const EngineCall call(TablePolicy::evaluation);
    constexpr const char* f = "steady_state_arl";
    require_scheme(f, scheme);
    require_moderate(f, "mean", mean);
    require_moderate(f, "in_control_mean", in_control_mean);
    if (scheme.sides == Sides::crosier) return crosier_steady_state_arl(scheme.k, scheme.h, mean, in_control_mean);
    require_one_sided(f, scheme);
    const double d1 = mean - scheme.k, d0 = in_control_mean - scheme.k;
    const double accurate = steady_state_at(d1, d0, scheme.h, Resolution::accurate);
    const double check = steady_state_at(d1, d0, scheme.h, Resolution::check);
    if (!std::isfinite(accurate) || !std::isfinite(check)) return {accurate, std::numeric_limits<double>::infinity()};
    const double rounding = std::max(side_rounding(d1, scheme.h, 0.5 * scheme.h), side_rounding(d0, scheme.h, 0.5 * scheme.h));
    return {accurate, 2.0 * std::fabs(accurate - check) + rounding * accurate};
}

}  // namespace mobrelva_designer
