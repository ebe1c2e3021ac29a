// Average run lengths of one- and two-sided CUSUM schemes.
#pragma once

#include "designer/model/scheme.h"
#include "designer/model/values.h"

namespace mobrelva_designer {

// The ARL at N(mean, 1) data from the head start `start` (0, or 0 < start < h;
// Crosier's scheme: 0, or -h < start < h).
// Two-sided: both sides start at `start`; the zero-state ARL combines the
// sides as 1/L = 1/L+ + 1/L-, a head start by the formula of Lucas and
// Crosier (1982).  Crosier's scheme: crosier_arl.h.  +infinity (with an
// infinite estimate) beyond the double range.  Throws ArgumentError
// (errors.h) for invalid arguments.
//
// Accuracy: within 1e-10 relative for ARL <= 1e6 and h <= 200, within 1e-9
// up to 1e300 (for a head start as for the zero state).
ArlValue arl(const Scheme& scheme, double mean, double start = 0.0);

// arl(scheme, mean, start).arl to the bit, with the same checks, without the
// evaluation on the check grids that only the error estimate needs.
double arl_value(const Scheme& scheme, double mean, double start = 0.0);

}  // namespace mobrelva_designer
