// Quadrature grids on [0, h] for the run-length integral equations.
#pragma once

#include <vector>

namespace mobrelva_designer {

// How finely [0, h] is resolved, by the relative error of the zero-state
// ARL it gives (the bounds the tests check over k, h, mean and start):
//   screening  1e-7,  for scanning a design curve;
//   accurate   1e-11, the values the engine reports;
//   check      below a thirtieth of the accurate error, to estimate it;
//   reference  far finer again, for self-convergence tests.
enum class Resolution { screening, accurate, check, reference };

struct Grid {
    double h = 0;
    std::vector<double> nodes;    // ascending, inside (0, h)
    std::vector<double> weights;  // positive
    // Kernel entries phi(z) with z^2 > band_exponent (plus a term for rare
    // long runs, side_operator.cpp) are dropped: the relative change of the
    // ARL they could make is below exp(-band_exponent / 2).  100 (below
    // 2e-22) serves every resolution whose values are reported; screening
    // needs only 1e-7 and drops more, which narrows the band that its
    // elimination works on.
    double band_exponent = 100.0;
};

// Composite Gauss-Legendre rule: ceil(h / 20) equal panels with the same
// number of nodes each; no nodes at all for h = 0.  head_start: the grid
// also serves values from inside (0, h), not only from the atom at 0.
Grid make_grid(double h, Resolution resolution, bool head_start = false);

// The composite rule with `panels` equal panels of `order` nodes each.
Grid make_panel_grid(double h, int panels, int order);

// Number of nodes make_grid uses.
int grid_size(double h, Resolution resolution, bool head_start = false);

}  // namespace mobrelva_designer
