// The run-length distribution of a scheme, from its chain of states.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "designer/chain/discrete_chain.h"
#include "designer/model/scheme.h"

namespace mobrelva_designer {

// P(RL <= n) and the quantiles of the run length of any chain
// (discrete_chain.h): every kind of scheme builds its chain and asks here.
// One object serves many n and p: the kernel's powers are squared once.
//
// Accuracy: P(RL <= n) within 1e-11 absolute of the chain's own
// distribution for every n (the tests find 9e-13 against long-double powers
// up to 2e8 steps), and within 1e-9 relative of the smaller of P(RL <= n)
// and P(RL > n); a quantile is the chain's own, exact except where
// P(RL <= n) lies within that of p.
class RunLengthDistribution {
public:
    explicit RunLengthDistribution(DiscreteChain chain);
    ~RunLengthDistribution();
    RunLengthDistribution(const RunLengthDistribution&) = delete;
    RunLengthDistribution& operator=(const RunLengthDistribution&) = delete;

    // P(RL <= n) for n >= 0; none where the method does not resolve it (a
    // chain whose survival probabilities take more than 2^20 steps to
    // settle to their geometric tail).
    std::optional<double> cdf(long long n);

    // The smallest n with P(RL <= n) >= p, 0 < p < 1; none when n exceeds
    // 2^63 - 1 or lies beyond what the method resolves (as for cdf).
    std::optional<long long> quantile(double p);

    class Chain;  // the powers and the tail, in the implementation

private:
    std::unique_ptr<Chain> chain_;
};

// P(RL <= n) of a scheme from the head start `start` (0, or 0 < start < h;
// Crosier's scheme: |start| < h), n >= 0: one-sided and Crosier schemes
// from their chains here, two-sided ones from the joint chain of their
// sides (joint_chain.h).  Throws ArgumentError (errors.h) for invalid
// arguments, Unresolved where the value is not resolved.
//
// Accuracy: within 1e-10 absolute of the exact distribution for h <= 200
// (the chain's 1e-11 and its discretisation, whose error is that of the
// ARL relative, 1e-11, times n / ARL times the survival probability).
double run_length_cdf(const Scheme& scheme, double mean, long long n, double start = 0.0);

// The smallest n with P(RL <= n) >= p, 0 < p < 1, or none when n exceeds
// 2^63 - 1 or is not resolved.  Every kind of scheme, as run_length_cdf.
std::optional<long long> run_length_quantile(const Scheme& scheme, double mean, double p, double start = 0.0);

// The quantiles of several p at once, in their order: one chain serves them
// all, so each further p costs a few products, not the powers again.
std::vector<std::optional<long long>> run_length_quantiles(const Scheme& scheme, double mean,
                                                           const std::vector<double>& ps, double start = 0.0);

}  // namespace mobrelva_designer
