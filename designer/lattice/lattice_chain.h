// The finite chain of one sum of a count chart on its lattice (Brook and
// Evans 1972, exact here: the sum takes only the lattice's values, so no
// discretisation enters), as a banded system for the subtraction-free
// solve of numeric/banded_system.h.
//
// The states 0 ... top of the sum; 0 is the system's atom (every state
// resets to it), 1 ... top its nodes.  From s, X = x moves to
// s + direction (d x - a): the upper sum's row reaches down by at most a
// (the X = 0 step) and up to top (or s - a + d n for n trials), the lower
// sum's the mirror image.  The band is the narrowest with ends that never
// fall from row to row that holds every row, and the work is
// O(states x band below x band above).
//
// Accuracy: the probabilities of a row within (40 + 4 |ln P|) ulps
// (family/count_family.h), the solve within a small multiple of the states'
// count in ulps (Dopico and Koev 2011); arl_error_bound states the bound
// the tests hold it to.
#pragma once

#include <cstdint>

#include "designer/lattice/lattice_rows.h"
#include "designer/numeric/banded_system.h"

namespace mobrelva_designer {

// The most states one sum's chain holds ((states + 1)^2 doubles of storage).
inline constexpr std::int64_t max_side_states = 4000;

class LatticeChain final : public BandedSystem {
public:
    // Throws UnresolvedError for more than max_side_states states.
    LatticeChain(const CountFamily& family, double theta, const LatticeSide& side);

    // The ARLs from every state 0 ... top (+infinity beyond the double range).
    std::vector<double> arls() const;

private:
    void fill(const LatticeRows& rows);
};

// Throws UnresolvedError where one sum has more than max_side_states states.
void check_side_states(const LatticeSide& side);

// The relative rounding bound of an ARL solved on `states` states.
double arl_error_bound(std::int64_t states);

}  // namespace mobrelva_designer
