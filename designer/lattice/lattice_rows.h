// The transitions of a count chart's chain on its lattice, row by row: from
// each state, the probabilities of the states it moves to (without the
// signal) and of its signal.  Built once from the family's law (tail_table.h)
// for one sum or for the pair of a two-sided chart; the ARL solves
// (lattice_chain.h, lattice_joint.h) and the run-length distribution read
// them.
#pragma once

#include <cstdint>
#include <vector>

#include "designer/family/count_family.h"
#include "designer/lattice/lattice_side.h"

namespace mobrelva_designer {

struct LatticeRows {
    int states = 0;
    std::vector<std::size_t> first;  // row i: entries [first[i], first[i + 1])
    std::vector<int> target;         // in increasing order within a row, each once
    std::vector<double> probability;
    std::vector<double> signal;      // P(signal) from each state
};

// One sum: state s (the sum s/d) at index s, 0 ... top.
LatticeRows side_rows(const CountFamily& family, double theta, const LatticeSide& side);

// The relative accuracy, in ulps, of the rows' probabilities (signals
// included): (40 + 4 |ln p|) for the least of them (family/count_family.h).
double probability_ulps(const LatticeRows& rows);

// The pair (u, l) of a two-sided chart at index joint_index(u, l).
LatticeRows joint_rows(const CountFamily& family, double theta, const LatticeSide& upper, const LatticeSide& lower);
inline int joint_index(const LatticeSide& lower, std::int64_t u, std::int64_t l) {
    return static_cast<int>(u * (lower.top + 1) + l);
}

}  // namespace mobrelva_designer
