// Conditional steady-state ARL of Crosier's CUSUM.
#pragma once

#include "designer/model/values.h"

namespace mobrelva_designer {

// As steady_state_arl() (steady_state.h) for Crosier's scheme (k >= 0):
// the ARL at `mean` from the quasi-stationary distribution of the chart run
// long at in_control_mean without a signal.  Arguments are not checked.
// Throws Unresolved (errors.h) where the value is not resolved to 1e-9.
ArlValue crosier_steady_state_arl(double k, double h, double mean, double in_control_mean);

}  // namespace mobrelva_designer
