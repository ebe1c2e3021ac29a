// An independent, more accurate average run length of a CUSUM scheme, to
// check the module's 24-node evaluation.
//
// Nystroem's method on the Gauss-Legendre rule of n nodes over [0, h], in
// long double, with its own dense solver.  For one side with step mean d it
// solves for the probability Q = 1 - P of crossing h before falling to 0,
//     Q(x) = Phi(x + d - h) + int_0^h Q(y) phi(y - x - d) dy,
// and for the cycle length
//     N(x) = 1 + int_0^h N(y) phi(y - x - d) dy,
// and gives the run length N(0) / Q(0).  Solving for Q directly avoids the
// cancellation in 1 - P, which costs about ARL * 1e-16 of relative accuracy
// when P is computed first.  A two-sided scheme combines its sides by
// 1/ARL = 1/ARL+ + 1/ARL-.
#pragma once

#include "cli/scheme.h"

namespace mobrelva_host {

// Relative differences above this are worth a warning.
inline constexpr double accuracy_warning_threshold = 1e-6;

// The node count used for decision interval h: 64, or more for h above 21
// so that the nodes stay at most h/n = 1/3 apart (the normal kernel has
// width 1), capped at 1024.
int accurate_node_count(double h);

// Run length from 0 of the one-sided scheme whose steps have mean d.
// +infinity when the chance of crossing h underflows to 0.  nodes <= 0: the
// count accurate_node_count(h).
long double accurate_side_arl(long double d, long double h, int nodes = 0);

// Run length of the scheme at process mean `mean`: the upper side has step
// mean mean - k, the lower side -(mean + k).
double accurate_arl(const Scheme& scheme, double mean, int nodes = 0);

// |a - b| / |b|; 0 when both are equal (also both infinite).
double relative_difference(double a, double b);

}  // namespace mobrelva_host
