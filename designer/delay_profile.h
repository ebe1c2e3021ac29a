// Conditional expected delays of a scheme after a change of the mean.
#pragma once

#include <vector>

#include "designer/run_length.h"
#include "designer/model/scheme.h"

namespace mobrelva_designer {

// D_tau = E(RL - tau + 1 | RL >= tau), tau = 1..count: the chart runs from
// `start` at in_control_mean, and the mean is `mean` from observation tau
// on.  D_1 is the ARL at `mean` from the start; as tau grows D_tau tends to
// the conditional steady-state ARL (steady_state.h).
//
// Method: the law of the state after tau - 1 in-control steps without a
// signal (the start's first step, then left products with the in-control
// kernel of the scheme's chain: discrete_chain.h for one-sided and
// Crosier schemes, the joint chain for two-sided ones), normalised, weights
// the ARL at `mean` from every state of the same grid.  Every sum adds
// positive terms.
//
// Accuracy: as arl(); each delay's estimate is twice its difference against
// the check resolution.  Throws ArgumentError (errors.h) for invalid
// arguments (count from 1 to 100000) and Unresolved where no run survives
// to the change point.
std::vector<ArlValue> conditional_delays(const Scheme& scheme, double mean, double in_control_mean, int count,
                                         double start = 0.0);

}  // namespace mobrelva_designer
