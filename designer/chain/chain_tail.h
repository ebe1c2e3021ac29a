// The long-run behaviour of a run-length chain (discrete_chain.h): the
// Perron root lambda of its kernel K, with 1 - lambda to full relative
// accuracy, and the left and right Perron vectors.  After a long run
// without a signal the chain's state follows the left vector (the
// quasi-stationary distribution), and the probability of no signal in n
// further steps from a state settles to c lambda^n with the right vector's
// shape; so the tail of a run-length distribution, the steady-state ARL
// and the delays of every kind of scheme come from here.
#pragma once

#include <vector>

#include "designer/chain/discrete_chain.h"
#include "designer/numeric/banded_system.h"

namespace mobrelva_designer {

struct ChainTail {
    // 1 - lambda: the probability of a signal in the next step from the
    // quasi-stationary distribution.  0 when it lies below the double range
    // (the chain then practically never signals).
    double decay = 0;
    std::vector<double> left;   // quasi-stationary distribution: left Perron vector, summing to 1
    std::vector<double> right;  // right Perron vector, largest entry 1
    // Both vectors reached their fixed point to 1e-14 relative in every
    // entry above 1e-280 of the largest.  When false, the vectors are the
    // last iterates and must not be reported as converged.
    bool converged = false;
    // Bound on the l1 distance of `left` from the exact quasi-stationary
    // law of the chain as given: 1e-13 when converged (every entry within
    // that, relative), +infinity when not.
    double left_error = 0;
};

// The Perron root and vectors of chain.kernel, from its off-diagonal
// entries and chain.signal (the diagonal is not read: I - K is taken in the
// form whose row sums are the signal probabilities).  One solver for every
// chain: its factorisation skips the zeros beyond each row's and column's
// last nonzero entry, so a banded chain (one side's, Crosier's, with the
// atom's dense row and column) costs O(N b^2) and a dense one O(N^3).
// Throws InternalError (errors.h) for a chain without states.
//
// Accuracy: decay within 1e-13 relative, and each vector entry within
// 1e-13 relative, of the exact Perron root and vectors of the chain as
// given, when `converged`; the work is O(N b^2) for a chain whose kernel is
// banded apart from its last row and column (bandwidth b), O(N^3) dense.
ChainTail chain_tail(const DiscreteChain& chain);

// The conditional steady-state ARL sum_j pi_j v_j over the quasi-stationary
// law pi = in_control.left of the solution v of (I - K1) v = 1 of the
// factorised out-of-control system on the same states; +infinity beyond
// the double range.  `bound` receives the effect of pi's error bound,
// left_error * max_j v_j.
double steady_state_average(const ChainTail& in_control, const BandedSystem& out_of_control, double& bound);

// lambda^steps = exp(steps log1p(-decay)) for steps >= 0: no rounding of
// lambda near 1 enters the power.
double tail_power(double decay, double steps);

}  // namespace mobrelva_designer
