#include "designer/lattice/lattice_chain.h"

#include <algorithm>
#include <limits>
#include <string>

#include "designer/lattice/tail_table.h"
#include "designer/model/unresolved.h"

namespace mobrelva_designer {

namespace {

int checked_states(const LatticeSide& side) {
    const std::int64_t states = side.top + 1;
    if (states > max_side_states)
        throw UnresolvedError("the chart's sum takes " + std::to_string(states) + " values below h on its lattice, more than " +
                              std::to_string(max_side_states) + " that one chain holds");
    return static_cast<int>(states);
}

// The highest X a row may step by: the support's end where it ends before
// the chain's range does, otherwise the range's.
std::int64_t reach(const CountFamily& family, const LatticeSide& side) {
    const std::int64_t range = (side.top + std::max<std::int64_t>(side.a, 0)) / side.d + 1;
    return std::min(family.support_max(), range);
}

}  // namespace

double arl_error_bound(std::int64_t states) {
    // 64 ulps per state: the rows' probabilities and the solve's growth, with
    // the margin the tests measure against 50-digit solves.
    return 64.0 * static_cast<double>(states + 1) * std::numeric_limits<double>::epsilon();
}

LatticeChain::LatticeChain(const CountFamily& family, double theta, const LatticeSide& side)
    : BandedSystem(checked_states(side) - 1) {
    fill(family, theta, side);
    factor();
}

void LatticeChain::fill(const CountFamily& family, double theta, const LatticeSide& side) {
    const std::int64_t top = side.top, a = side.a, d = side.d, m = reach(family, side);
    const bool up = side.direction > 0;
    // The window of X over every row: the ranges move monotonically with s.
    const StepRange at_zero = step_range(side, 0), at_top = step_range(side, top);
    const TailTable law(family, theta, std::min(at_zero.first, at_top.first), std::max(at_zero.last, at_top.last));
    const int atom = n_;
    for (std::int64_t s = 0; s <= top; ++s) {
        const int i = s == 0 ? atom : static_cast<int>(s - 1);
        double* row = &at(i, 0);
        if (s == 0) {
            std::fill(row, row + n_, 0.0);
        } else {
            // The band of the nodes 1 ... top that row s reaches (see the header).
            const std::int64_t lo = up ? std::max<std::int64_t>(1, std::min(s, s - a))
                                       : std::max<std::int64_t>(1, std::min(s, s + a - d * m));
            const std::int64_t hi = up ? std::min(top, std::max(s, s - a + d * m)) : std::min(top, std::max(s, s + a));
            lo_[i] = static_cast<int>(lo - 1);
            hi_[i] = static_cast<int>(hi - 1);
            std::fill(row + lo_[i], row + hi_[i] + 1, 0.0);
        }
        const StepRange r = step_range(side, s);
        const double below = law.cdf(r.first - 1), above = law.sf(std::max(r.last, r.first - 1));
        at(i, atom) = up ? below : above;
        signal_[i] = up ? above : below;
        for (std::int64_t x = std::max<std::int64_t>(r.first, 0); x <= std::min(r.last, m); ++x)
            at(i, static_cast<int>(next_state(side, s, x) - 1)) += law.pmf(x);
    }
    index_columns();
}

std::vector<double> LatticeChain::arls() const {
    std::vector<double> v = solve(std::vector<double>(static_cast<std::size_t>(n_) + 1, 1.0));
    // State s at index s - 1, the atom (state 0) last.
    std::rotate(v.rbegin(), v.rbegin() + 1, v.rend());
    return v;
}

}  // namespace mobrelva_designer
