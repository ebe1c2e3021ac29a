// Conditional steady-state ARL of Crosier's CUSUM.
//
// Method: on one grid of each half of [-h, h], the in-control operator K0
// (crosier_operator.h at in_control_mean) and the out-of-control one K1 (at
// mean), both with the atom at 0.  The quasi-stationary distribution pi of
// K0 (chain_tail.h, the one solver of every chain: inverse iteration with
// the subtraction-free factorisation of I - K0, squaring the inverse where
// the iteration's ratio is near 1) weighs the ARLs v = (I - K1)^{-1} 1 at
// every state.
//
// Accuracy: the grid is the head-start grid (the average covers the whole
// of [-h, h]); the estimate is twice the difference against the check grid,
// plus the rounding floor of crosier_arl.h and the iteration's own bound on
// its distance from the limit.  An estimate above 1e-9 relative is refused
// (Unresolved, errors.h), as is an iteration that does not converge.
#include "designer/sides/crosier_steady_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "designer/sides/crosier_arl.h"
#include "designer/chain/crosier_operator.h"
#include "designer/chain/chain_tail.h"
#include "designer/chain/discrete_chain.h"
#include "designer/model/errors.h"
#include "designer/numeric/same_bits.h"

namespace mobrelva_designer {

namespace {

// The accuracy the engine's values keep.
constexpr double max_relative_estimate = 1e-9;

struct Value {
    double arl, bound;
};

Value steady_state_at(double k, double h, double mean, double in_control_mean, Resolution resolution) {
    const Grid half = make_grid(h, resolution, true);
    CrosierOperator in_control(half, in_control_mean, k);
    // The law after a long run does not depend on the start: no first step.
    const ChainTail pi = chain_tail(banded_chain(in_control, StepRow{}));
    if (!pi.converged) throw Unresolved("steady_state_arl", "the quasi-stationary distribution did not converge");
    in_control.factor();
    // At the in-control mean itself the out-of-control kernel is K0 again.
    std::unique_ptr<CrosierOperator> shifted;
    if (!same_bits(mean, in_control_mean)) {
        shifted = std::make_unique<CrosierOperator>(half, mean, k);
        shifted->factor();
    }
    Value value{};
    value.arl = steady_state_average(pi, shifted ? *shifted : in_control, value.bound);
    return value;
}

}  // namespace

ArlValue crosier_steady_state_arl(double k, double h, double mean, double in_control_mean) {
    const Value accurate = steady_state_at(k, h, mean, in_control_mean, Resolution::accurate);
    const Value check = steady_state_at(k, h, mean, in_control_mean, Resolution::check);
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (!std::isfinite(accurate.arl) || !std::isfinite(check.arl)) return {accurate.arl, infinity};
    const double rounding =
        std::max(crosier_rounding(mean, k, h, 0.5 * h), crosier_rounding(in_control_mean, k, h, 0.5 * h));
    const double estimate =
        2.0 * std::fabs(accurate.arl - check.arl) + rounding * accurate.arl + accurate.bound + check.bound;
    // Far from the in-control mean's reach (in-control ARLs near 1) the
    // distribution gathers in a layer at the end of [-h, h] that the grid
    // does not resolve: such a value is refused rather than reported.
    if (!(estimate <= max_relative_estimate * accurate.arl))
        throw Unresolved("crosier_steady_state_arl", "the grid does not resolve the quasi-stationary distribution "
                                                     "(estimated relative error above 1e-9)");
    return {accurate.arl, estimate};
}

}  // namespace mobrelva_designer
