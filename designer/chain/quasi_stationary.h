// The quasi-stationary distribution of a chain that has run long without a
// signal, and the conditional steady-state ARL that weighs ARLs by it: what
// the steady states of every kind of scheme share.
#pragma once

#include <vector>

#include "designer/numeric/banded_system.h"

namespace mobrelva_designer {

struct QuasiStationary {
    std::vector<double> mass;  // per state (atom last), summing to 1
    double change = 0;         // bound on the l1 distance of `mass` from the limit
};

// The left Perron vector of the in-control kernel K (pi K = lambda pi,
// conditional on no signal), from the masses `start` of the states (the
// quadrature weights, say).  `kernel` is system.dense_kernel(), taken before
// `system` was factorised.  Throws Unresolved (errors.h) when the iteration
// does not converge.
QuasiStationary quasi_stationary(const BandedSystem& system, const std::vector<double>& kernel,
                                 std::vector<double> start);

// sum_j pi_j v_j for the solution v of (I - K1) v = 1 of the factorised
// out-of-control system; +infinity beyond the double range.  `bound`
// receives the effect of pi's change bound, change * max_j v_j.
double steady_state_average(const QuasiStationary& pi, const BandedSystem& out_of_control, double& bound);

}  // namespace mobrelva_designer
