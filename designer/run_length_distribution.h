// The run-length distribution of one-sided and Crosier schemes.
#pragma once

#include <vector>

#include "designer/scheme.h"

namespace mobrelva_designer {

// P(RL <= n) from the head start `start` (0, or 0 < start < h; Crosier's
// scheme: |start| < h), n >= 0.  One-sided and Crosier schemes: throws
// std::invalid_argument for two-sided ones and for invalid arguments.
//
// Accuracy: within 1e-10 relative of the smaller of P(RL <= n) and
// P(RL > n) for ARL <= 1e6 and h <= 200.
double run_length_cdf(const Scheme& scheme, double mean, long long n, double start = 0.0);

// The smallest n with P(RL <= n) >= p, 0 < p < 1; the largest long long
// when n would exceed 2^62.  One-sided and Crosier, as run_length_cdf.
long long run_length_quantile(const Scheme& scheme, double mean, double p, double start = 0.0);

// The quantiles of several p at once, in their order: one chain serves them
// all, so each further p costs a few products, not the powers again.
std::vector<long long> run_length_quantiles(const Scheme& scheme, double mean, const std::vector<double>& ps,
                                            double start = 0.0);

}  // namespace mobrelva_designer
