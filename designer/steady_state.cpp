// Conditional steady-state ARL (Crosier 1986 uses the same definition for
// CUSUM charts; Knoth gives the Nystrom form).
//
// Method: on one grid, the in-control chain K0 (drift in_control_mean - k)
// and the out-of-control one K1 (drift mean - k), both with the atom at 0.
// The quasi-stationary distribution pi (atom mass and node masses
// w_j q(x_j)) solves pi K0 = lambda pi: chain_tail.h finds it by inverse
// iteration with the subtraction-free factorisation of I - K0, which
// converges at the ratio (1 - lambda_1) / (1 - lambda_2), and by squaring
// the inverse where that ratio is near 1 (an in-control drift towards h on
// a long interval), and reports whether it converged; far below k the
// distribution is the atom alone, which the same solve finds where the ARL
// leaves the double range.  The out-of-control ARL at every state,
// v = (I - K1)^{-1} 1, weighted by pi gives the result.  Every sum adds
// positive terms.
//
// Accuracy: the grid is the head-start grid (the average covers the whole
// of [0, h]); pi is converged to 1e-13 in every entry, or the call throws;
// the estimate is twice the difference against the check grid plus the
// rounding floor of side_arl.h.
#include "designer/steady_state.h"
#include "designer/kernel/difference_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "designer/model/arguments.h"
#include "designer/chain/chain_tail.h"
#include "designer/chain/discrete_chain.h"
#include "designer/sides/crosier_steady_state.h"
#include "designer/kernel/grid.h"
#include "designer/joint/joint_chain.h"
#include "designer/sides/side_arl.h"
#include "designer/chain/side_operator.h"
#include "designer/model/errors.h"

namespace mobrelva_designer {

namespace {

double steady_state_at(double d1, double d0, double h, Resolution resolution) {
    const ChainTail in_control = chain_tail(one_sided_chain(d0, h, 0.0, resolution));
    if (!in_control.converged)
        throw Unresolved("steady_state_arl", "the quasi-stationary distribution did not converge");
    SideOperator out_of_control(make_grid(h, resolution, true), d1);
    out_of_control.factor();
    double bound = 0;
    return steady_state_average(in_control, out_of_control, bound);
}

}  // namespace

ArlValue steady_state_arl(const Scheme& scheme, double mean, double in_control_mean) {
    const EngineCall call(TablePolicy::evaluation);
    constexpr const char* f = "steady_state_arl";
    require_scheme(f, scheme);
    require_moderate(f, "mean", mean);
    require_moderate(f, "in_control_mean", in_control_mean);
    if (scheme.sides == Sides::crosier) return crosier_steady_state_arl(scheme.k, scheme.h, mean, in_control_mean);
    if (scheme.sides == Sides::two) {
        const JointSides sides{scheme.k, scheme.h, scheme.lower_k(), scheme.lower_h(), mean};
        const double accurate = joint_steady_state(sides, in_control_mean, Resolution::accurate);
        const double check = joint_steady_state(sides, in_control_mean, Resolution::check);
        if (!std::isfinite(accurate) || !std::isfinite(check)) return {accurate, std::numeric_limits<double>::infinity()};
        return {accurate, 2.0 * std::fabs(accurate - check) + 1e-13 * accurate};
    }
    const double d1 = mean - scheme.k, d0 = in_control_mean - scheme.k;
    const double accurate = steady_state_at(d1, d0, scheme.h, Resolution::accurate);
    const double check = steady_state_at(d1, d0, scheme.h, Resolution::check);
    if (!std::isfinite(accurate) || !std::isfinite(check)) return {accurate, std::numeric_limits<double>::infinity()};
    const double rounding = std::max(side_rounding(d1, scheme.h, 0.5 * scheme.h), side_rounding(d0, scheme.h, 0.5 * scheme.h));
    return {accurate, 2.0 * std::fabs(accurate - check) + rounding * accurate};
}

}  // namespace mobrelva_designer
