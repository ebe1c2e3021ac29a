// Conditional steady-state ARL of one-sided and Crosier schemes.
#pragma once

#include "designer/run_length.h"
#include "designer/scheme.h"

namespace mobrelva_designer {

// The ARL after a change of the mean from in_control_mean to mean, when the
// chart has run long at in_control_mean without signalling: its sum then
// follows the quasi-stationary distribution of the in-control chart (the
// left Perron eigenvector of its one-step kernel, conditional on no signal),
// and the result is the expectation of the ARL at `mean` from that
// distribution.  One-sided and Crosier schemes (crosier_steady_state.h):
// throws std::invalid_argument for two-sided ones, and for invalid arguments.
//
// Accuracy: as arl(); the estimate compares two resolutions.
ArlValue steady_state_arl(const Scheme& scheme, double mean, double in_control_mean);

}  // namespace mobrelva_designer
