// ARL of Crosier's CUSUM by the Nystrom method.
//
// Method: the integral equation of crosier_operator.h on the nodes of
// Gauss-Legendre panels of [-h, 0] and of [0, h] (the grid of grid.h on
// each half), with the atom at 0 an unknown of its own.  The discrete
// system (I - K) v = 1 is solved by the subtraction-free factorisation of
// banded_system.h; a head start that is not a node takes the Nystrom
// extension 1 + K(s, .) v, a sum of positive terms.  h = 0 leaves the atom
// alone: L = 1 / P(|mean + Z| > k) exactly.  L(s; mean) = L(-s; -mean) by
// the scheme's symmetry.
//
// Accuracy: relative error below 1e-11 at Resolution::accurate for
// ARL < 1e12 and h <= 150, with an estimate at least twice the error (the
// tests compare against four times the panels of 40 nodes each, spc and an
// extrapolated Brook-Evans chain); within 2e-14 for ARLs up to 1e261 at
// h <= 150 in the checks made, and 1e-9 stated for astronomically long runs.
#include "designer/sides/crosier_arl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "designer/chain/crosier_operator.h"

namespace mobrelva_designer {

SideArls crosier_arls(double mean, double k, double h, double start, Resolution resolution) {
    CrosierOperator op(make_grid(h, resolution, start != 0), mean, k);
    op.factor();
    if (start == 0) return op.arls(nullptr);
    const StepRow first = op.step_row(start);
    return op.arls(&first);
}

double crosier_rounding(double mean, double k, double h, double start) {
    const double ulp = std::numeric_limits<double>::epsilon();
    const double n = 2.0 * grid_size(h, Resolution::accurate, start != 0);
    const double z = std::min(std::fabs(mean) + k, 40.0);
    return ulp * (4.0 * std::sqrt(n + 1.0) + z * (std::min(h, 1000.0) + z));
}

}  // namespace mobrelva_designer
