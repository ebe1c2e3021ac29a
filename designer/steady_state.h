// Conditional steady-state ARL of one-sided and Crosier schemes.
#pragma once

#include "designer/run_length.h"
#include "designer/model/scheme.h"

namespace mobrelva_designer {

// The ARL after a change of the mean from in_control_mean to mean, when the
// chart has run long at in_control_mean without signalling: its sum then
// follows the quasi-stationary distribution of the in-control chart (the
// left Perron eigenvector of its one-step kernel, conditional on no signal),
// and the result is the expectation of the ARL at `mean` from that
// distribution.  Every kind of scheme: two-sided ones from their joint
// chain (joint_chain.h), Crosier's from its own (crosier_steady_state.h).
// Throws ArgumentError (errors.h) for invalid arguments; Unresolved when the
// quasi-stationary distribution does not converge.  +infinity (with an
// infinite estimate) beyond the double range.
//
// Accuracy: as arl(), within 1e-10 relative for h <= 200 (the
// quasi-stationary distribution is converged to 1e-13 in every entry, at
// any in-control drift); the estimate compares two resolutions.
ArlValue steady_state_arl(const Scheme& scheme, double mean, double in_control_mean);

}  // namespace mobrelva_designer
