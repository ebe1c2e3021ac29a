// The two-sided ARL from the ARLs of its sides, and where that is exact.
//
// With the sides run on the same observations, the upper side alone from
// its start runs E[RL] + P(the lower side signals first) L+(0) when the
// lower side's signal always finds the upper side at 0 (and likewise for
// the lower side), which gives (Lucas and Crosier 1982, appendix)
//   L(s+, s-) = (L+(s+) L-(0) + L-(s-) L+(0) - L+(0) L-(0)) / (L+(0) + L-(0)),
// and 1/L = 1/L+ + 1/L- from zero.
//
// Exactness.  Write kappa = k+ + k-.  While both sums are positive their
// total S+ + S- falls by exactly kappa per step, and it becomes positive on
// both sides only from a point (a, 0) or (0, b), as a - kappa or b - kappa.
// A signal of one side with the other positive therefore needs
// S+ + S- > h+ (or h-) while both are positive, which cannot happen when
//   kappa >= |h+ - h-|   (then a - kappa <= h+ - kappa <= h-, and likewise)
// and the start keeps it so as well:
//   s+ + s- - kappa <= min(h+, h-)   when both starts are positive.
// Under these two conditions the formula is exact; for a symmetric scheme
// they read k >= 0 and s <= h/2 + k.  Elsewhere (k < 0, large head starts,
// sides too unequal) the run length is that of the joint chain (joint_arl.h).
#pragma once

#include "designer/joint/joint_grid.h"

namespace mobrelva_designer {

struct CombinedArl {
    double arl;
    double rounding;  // absolute rounding of the combination
};

// The formula above from the sides' ARLs from their starts and from 0.
CombinedArl combine_sides(double upper_start, double lower_start, double upper_zero, double lower_zero);

// Whether the formula is the ARL of the scheme from (start_upper, start_lower).
bool combination_exact(const JointSides& sides, double start_upper, double start_lower);

}  // namespace mobrelva_designer
