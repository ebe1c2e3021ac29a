#include "designer/lattice/lattice_chain.h"

#include <algorithm>
#include <limits>
#include <string>

#include "designer/model/errors.h"

namespace mobrelva_designer {

namespace {

int nodes_of(const LatticeSide& side) {
    check_side_states(side);
    return static_cast<int>(side.top);
}

}  // namespace

void check_side_states(const LatticeSide& side) {
    const std::int64_t states = side.top + 1;
    if (states > max_side_states)
        throw Unresolved("LatticeChain", "the chart's sum takes " + std::to_string(states) + " values below h on its lattice, more than " +
                              std::to_string(max_side_states) + " that one chain holds");
}

double arl_error_bound(std::int64_t states, double probability_ulps) {
    const double n = static_cast<double>(states);
    return (2 * n * probability_ulps + 64 * (n + 1)) * std::numeric_limits<double>::epsilon();
}

LatticeChain::LatticeChain(const CountFamily& family, double theta, const LatticeSide& side)
    : BandedSystem(nodes_of(side)) {
    const LatticeRows rows = side_rows(family, theta, side);
    fill(rows);
    relative_error_ = arl_error_bound(rows.states, probability_ulps(rows));
    factor();
}

void LatticeChain::fill(const LatticeRows& rows) {
    // State s at node s - 1, state 0 the atom n_.
    const auto index = [this](int s) { return s == 0 ? n_ : s - 1; };
    for (int i = 0; i < n_; ++i) lo_[i] = hi_[i] = i;
    for (int s = 1; s <= n_; ++s)
        for (std::size_t e = rows.first[s]; e < rows.first[s + 1]; ++e)
            if (const int t = rows.target[e]; t > 0) {
                lo_[s - 1] = std::min(lo_[s - 1], t - 1);
                hi_[s - 1] = std::max(hi_[s - 1], t - 1);
            }
    // Ends that never fall from row to row, as the elimination needs.
    for (int i = 1; i < n_; ++i) hi_[i] = std::max(hi_[i], hi_[i - 1]);
    for (int i = n_ - 1; i-- > 0;) lo_[i] = std::min(lo_[i], lo_[i + 1]);
    for (int s = 0; s <= n_; ++s) {
        const int i = index(s);
        double* row = &at(i, 0);
        if (i == n_) std::fill(row, row + n_ + 1, 0.0);
        else std::fill(row + lo_[i], row + hi_[i] + 1, 0.0);
        at(i, n_) = 0;
        for (std::size_t e = rows.first[s]; e < rows.first[s + 1]; ++e) at(i, index(rows.target[e])) = rows.probability[e];
        signal_[i] = rows.signal[s];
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
