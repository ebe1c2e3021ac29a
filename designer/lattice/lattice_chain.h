// The finite chain of one sum of a count chart on its lattice (Brook and
// Evans 1972, exact here: the sum takes only the lattice's values, so no
// discretisation enters), as a banded system for the subtraction-free
// solve of numeric/banded_system.h.
//
// Method.  The states 0 ... top of the sum; 0 is the system's atom (every
// state resets to it), 1 ... top its nodes.  From s, X = x moves to
// s + direction (d x - a): the upper sum's row reaches down by at most a
// (the X = 0 step) and up to top (or s - a + d n for n trials), the lower
// sum's the mirror image.  The band is the narrowest with ends that never
// fall from row to row that holds every row, and the work is
// O(states x band below x band above).
//
// Special cases: h below the lattice's first step leaves the atom alone (a
// geometric run length); k < 0 (upper) or beyond every count (lower) never
// resets, and its rows reach up only.
//
// Accuracy: the probabilities of a row within delta = (40 + 4 |ln p|) ulps
// (family/count_family.h).  A relative change of at most delta in every
// transition and signal probability changes every entry of (I - P)^-1 by
// at most a factor (1 + delta)^(2n) for n states (by the matrix-tree
// theorem each entry is a ratio of two sums of positive products of at most
// n of them: O'Cinneide 1993), and the subtraction-free solve adds a small
// multiple of n ulps (Dopico and Koev 2011): arl_error_bound.
#pragma once

#include <cstdint>

#include "designer/lattice/lattice_rows.h"
#include "designer/numeric/banded_system.h"

namespace mobrelva_designer {

// The most states one sum's chain holds ((states + 1)^2 doubles of storage).
inline constexpr std::int64_t max_side_states = 4000;

class LatticeChain final : public BandedSystem {
public:
    // Throws Unresolved for more than max_side_states states.
    LatticeChain(const CountFamily& family, double theta, const LatticeSide& side);

    // The ARLs from every state 0 ... top (+infinity beyond the double range).
    std::vector<double> arls() const;
    // Their relative error bound (arl_error_bound).
    double relative_error() const { return relative_error_; }

private:
    void fill(const LatticeRows& rows);

    double relative_error_ = 0;
};

// Throws Unresolved where one sum has more than max_side_states states.
void check_side_states(const LatticeSide& side);

// The relative error bound of an ARL solved on `states` states whose
// probabilities are within `probability_ulps` ulps: 2 n delta for the
// probabilities and 64 ulps a state for the solve (the tests measure the
// solve's share against 50-digit solves).
double arl_error_bound(std::int64_t states, double probability_ulps);

}  // namespace mobrelva_designer
