// The joint chain of a two-sided count chart's pair of sums on their common
// lattice: the states (u, l), 0 <= u <= top+, 0 <= l <= top-, each X = x
// moving both sums at once.  Finite and exact, as each side's chain is;
// solved by the dense subtraction-free factorisation (numeric/gth_factor.h)
// with (0, 0) as its last state.  Needed where the sides' ARLs do not
// combine (joint/side_combination.h): large head starts, sides too unequal.
//
// Accuracy: as one side's chain (lattice_chain.h), on the product's states.
#pragma once

#include <cstdint>
#include <vector>

#include "designer/family/count_family.h"
#include "designer/lattice/lattice_side.h"

namespace mobrelva_designer {

// The most states the joint chain holds (states^2 doubles, states^3 / 3
// operations at most).
inline constexpr std::int64_t max_lattice_joint_states = 1500;

// The ARL from (start, start) in lattice units; +infinity beyond the double
// range.  Throws UnresolvedError for more than max_lattice_joint_states states.
double joint_lattice_arl(const CountFamily& family, double theta, const LatticeSide& upper,
                         const LatticeSide& lower, std::int64_t start);

}  // namespace mobrelva_designer
