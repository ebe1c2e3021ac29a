// The ARL of one side of the chart, from the atom or from a head start.
#pragma once

#include "designer/numeric/banded_system.h"
#include "designer/kernel/grid.h"

namespace mobrelva_designer {

// From the head start and from 0.
using SideArls = StartArls;

// ARLs of one side with step drift d (see side_operator.h) and decision
// interval h >= 0, from x in [0, h] and from 0 (one factorisation serves
// both), on the grid of `resolution`.  +infinity beyond the double range.
SideArls side_arls(double drift, double h, double start, Resolution resolution);

// Relative rounding error of side_arls at Resolution::accurate: the
// factorisation's 4 sqrt(n) ulps and the signal probabilities'
// Phi(x + d - h), whose relative error grows with |z| times the rounding of
// z = x + d - h (about |d| (h + |d|) ulps near the top, where runs end).
double side_rounding(double drift, double h, double start);

}  // namespace mobrelva_designer
