// ARL of one side by the Nystrom method (Goel and Wu 1971 solved the same
// integral equation with Gauss-Legendre points).
//
// Method: L(x) = 1 + L(0) Phi(-x - d) + int_0^h L(y) phi(y - x - d) dy on
// [0, h].  The atom at 0 is an unknown of its own; the nodes of the grid are
// the others.  The discrete system (I - K) v = 1 is solved by the
// subtraction-free factorisation of side_operator.h, so no 1 - P
// cancellation occurs however long the run.  A head start x that is not a
// node takes the Nystrom extension 1 + K(x, .) v, a sum of positive terms.
// h = 0 leaves the atom alone: L = 1 / Phi(d) exactly.
//
// Accuracy: relative error below 1e-11 at Resolution::accurate for
// ARL < 1e7 and h <= 200 (the calibration of grid.cpp; the tests compare
// against a grid with half as many nodes again per panel), 1e-9 for
// astronomically long runs.
#include "designer/sides/side_arl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "designer/chain/side_operator.h"

namespace mobrelva_designer {

SideArls side_arls(double drift, double h, double start, Resolution resolution) {
    SideOperator op(make_grid(h, resolution, start != 0), drift);
    op.factor();
    if (start == 0) return op.arls(nullptr);
    const StepRow first = op.step_row(start);
    return op.arls(&first);
}

double side_rounding(double drift, double h, double start) {
    const double ulp = std::numeric_limits<double>::epsilon();
    const double n = grid_size(h, Resolution::accurate, start != 0);
    const double z = std::min(std::fabs(drift), 40.0);
    return ulp * (4.0 * std::sqrt(n + 1.0) + z * (std::min(h, 1000.0) + z));
}

}  // namespace mobrelva_designer
