// A scheme's run length as a chain on finitely many states: what the
// distribution, the quantiles and the delays of every kind of scheme share.
//
// The states are those of a Nystrom discretisation (nodes with their
// quadrature weights in the columns, and atoms), so that the powers of
// `kernel` applied to `signal` give the probabilities of a signal within a
// number of steps.  The start need not be a state: its first step is
// `start_row` (the Nystrom extension to the start) and `start_signal`.
//
// RunLengthDistribution (run_length_distribution.h) gives the distribution
// and the quantiles of any such chain, and chain_tail (chain_tail.h) its
// Perron root and vectors: the quasi-stationary distribution of the steady
// state and the geometric tail.
#pragma once

#include <vector>

#include "designer/numeric/banded_system.h"
#include "designer/kernel/grid.h"
#include "designer/model/scheme.h"

namespace mobrelva_designer {

struct DiscreteChain {
    int size = 0;
    std::vector<double> kernel;     // size x size by rows: one step without a signal
    std::vector<double> signal;     // per state: the probability of a signal in one step
    std::vector<double> start_row;  // one step from the start, without a signal
    double start_signal = 0;        // a signal in the first step
};

// The chain of a one-sided scheme with step drift `drift` (mean - k) on the
// head-start grid of [0, h] of `resolution`, from `start`.
DiscreteChain one_sided_chain(double drift, double h, double start, Resolution resolution = Resolution::accurate);

// The chain of Crosier's scheme (k >= 0) on the accurate head-start grid of
// each half of [-h, h] (crosier_operator.h), from `start` in (-h, h).
DiscreteChain crosier_chain(double mean, double k, double h, double start);

// The chain of a one-sided or Crosier scheme at `mean` from `start`.
DiscreteChain scheme_chain(const Scheme& scheme, double mean, double start);

// The chain of an unfactorised system whose first step is `first`.
DiscreteChain banded_chain(const BandedSystem& system, const StepRow& first);

}  // namespace mobrelva_designer
