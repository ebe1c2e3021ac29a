// The ARL of Crosier's CUSUM, from the atom at 0 or from a head start.
#pragma once

#include "designer/kernel/grid.h"
#include "designer/sides/side_arl.h"

namespace mobrelva_designer {

// ARLs of Crosier's scheme (k >= 0, h >= 0) at N(mean, 1) data from `start`
// in (-h, h) and from 0 (one factorisation serves both), on the grid of
// `resolution` for each half of [-h, h].  +infinity beyond the double range.
SideArls crosier_arls(double mean, double k, double h, double start, Resolution resolution);

// Relative rounding error of crosier_arls at Resolution::accurate: the
// factorisation's 4 sqrt(n) ulps and the signal probabilities
// Phi(c - k - h), whose relative error grows with |z| times the rounding of
// z (about z (h + z) ulps for z = |mean| + k).
double crosier_rounding(double mean, double k, double h, double start);

}  // namespace mobrelva_designer
