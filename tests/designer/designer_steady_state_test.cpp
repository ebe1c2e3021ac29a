// Conditional steady-state ARL: h = 0, the geometric exit from the
// quasi-stationary distribution, and an independent Markov chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "designer/chain/chain_tail.h"
#include "designer/chain/discrete_chain.h"
#include "designer/model/errors.h"
#include "designer/run_length.h"
#include "designer/run_length_distribution.h"
#include "designer/steady_state.h"
#include "tests/designer/brook_evans.h"

namespace {

using mobrelva_designer::run_length_cdf;
using mobrelva_designer::Scheme;
using mobrelva_designer::Sides;
using mobrelva_designer::steady_state_arl;

TEST(DesignerSteadyState, ZeroDecisionIntervalIsTheGeometricArl) {
    for (double mean : {0.0, 1.0, 2.0}) {
        const double q = 0.5 * std::erfc(-(mean - 0.5) / std::sqrt(2.0));
        const auto v = steady_state_arl({Sides::one, 0.5, 0.0}, mean, 0.0);
        EXPECT_NEAR(v.arl * q, 1.0, 1e-14) << "mean " << mean;
    }
}

TEST(DesignerSteadyState, WithoutAChangeTheRunFromTheQuasiStationaryLawIsGeometric) {
    // From the quasi-stationary distribution the run is geometric with
    // success probability 1 - lambda, lambda the Perron root, which the tail
    // of the run-length distribution from 0 shows as
    // P(RL > n + 1) / P(RL > n) -> lambda.
    struct Case {
        double k, h, mean;
    };
    double worst = 0;
    for (const Case& c : std::vector<Case>{{0.5, 4, 0}, {0.5, 3, 1}, {1.0, 2, 0.5}}) {
        const Scheme s{Sides::one, c.k, c.h};
        // Far enough for the shape to have settled, near enough for
        // 1 - P(RL <= n) to keep its digits.
        const long long n = static_cast<long long>(std::ceil(2 * mobrelva_designer::arl(s, c.mean).arl)) + 40;
        const double tail = 1 - run_length_cdf(s, c.mean, n), next = 1 - run_length_cdf(s, c.mean, n + 1);
        // 1 - lambda, formed from the probability of the (n + 1)-th step.
        const double exit = (tail - next) / tail;
        const double ssarl = steady_state_arl(s, c.mean, c.mean).arl;
        worst = std::max(worst, std::fabs(ssarl * exit - 1));
    }
    std::printf("steady state without change against the tail: worst relative difference %.2e\n", worst);
    EXPECT_LE(worst, 1e-9);
}

// The Brook-Evans chain's quasi-stationary law by power iteration, and the
// ARL after the change from it.
double brook_evans_steady_state(double d1, double d0, double h, int t) {
    const std::vector<long double> pi =
        designer_test::brook_evans_quasi_stationary(designer_test::brook_evans_transitions(d0, h, t), t).law;
    const std::vector<long double> v = designer_test::brook_evans_arls(designer_test::brook_evans_transitions(d1, h, t), t);
    long double sum = 0;
    for (int i = 0; i < t; ++i) sum += pi[i] * v[i];
    return static_cast<double>(sum);
}

TEST(DesignerSteadyState, AgreesWithExtrapolatedBrookEvansChain) {
    struct Case {
        double k, h, mean, in_control;
    };
    double worst = 0;
    for (const Case& c : std::vector<Case>{{0.5, 4, 1, 0}, {0.5, 5, 2, 0.5}, {0.25, 3, 0.75, -0.25}}) {
        const double coarse = brook_evans_steady_state(c.mean - c.k, c.in_control - c.k, c.h, 67);
        const double fine = brook_evans_steady_state(c.mean - c.k, c.in_control - c.k, c.h, 200);
        const double extrapolated = designer_test::extrapolate(coarse, fine);
        const double engine = steady_state_arl({Sides::one, c.k, c.h}, c.mean, c.in_control).arl;
        worst = std::max(worst, std::fabs(engine / extrapolated - 1));
    }
    std::printf("steady state against Brook-Evans, extrapolated: worst relative difference %.2e\n", worst);
    EXPECT_LE(worst, 2e-6);
}

TEST(DesignerSteadyState, LongIntervalsAndFarBelowTheReferenceValue) {
    // k = -0.5, h = 150: the in-control drift 0.5 runs towards h, inverse
    // iteration converges slowly, and a capped iteration was off by 1.5e-6
    // (the values are a 50-digit computation's).  In-control means far
    // below k leave the chain at the atom, as after no run at all: the
    // steady-state ARL is the zero-state one, also where the in-control ARL
    // leaves the double range (-40).
    struct Case {
        double k, h, mean, in_control, expected;
    };
    const double zero_state = mobrelva_designer::arl({Sides::one, 0, 20}, 0.3).arl;
    const std::vector<Case> cases = {
        {-0.5, 150, -0.4893, 0, 367.94066362}, {-0.5, 150, 0, 0, 8.49699127},
        {0, 20, 0.3, -17, zero_state},         {0, 20, 0.3, -30, zero_state},
        {0, 20, 0.3, -40, zero_state},
    };
    double worst = 0;
    for (const Case& c : cases) {
        const double v = steady_state_arl({Sides::one, c.k, c.h}, c.mean, c.in_control).arl;
        worst = std::max(worst, std::fabs(v / c.expected - 1));
        EXPECT_NEAR(v / c.expected, 1, 1e-9) << "k " << c.k << " h " << c.h << " in control " << c.in_control;
    }
    std::printf("long intervals and far below k: worst relative difference %.2e\n", worst);
}

TEST(DesignerSteadyState, TheQuasiStationaryLawIsAFixedPointOfTheChain) {
    // Convergence itself, not agreement between grids: pi K = lambda pi and
    // K r = lambda r entry by entry, with lambda = 1 - decay, for chains
    // whose inverse iteration is fast, slow (drift 0.5 towards h = 150)
    // and at an ARL of 1e54.
    double worst = 0, worst_decay = 0;
    for (const auto& [drift, h] : std::vector<std::pair<double, double>>{{-0.5, 4}, {0.5, 150}, {0.5, 60}, {-3, 20}}) {
        const auto chain = mobrelva_designer::one_sided_chain(drift, h, 0);
        const auto tail = mobrelva_designer::chain_tail(chain);
        ASSERT_TRUE(tail.converged) << "drift " << drift << " h " << h;
        const int n = chain.size;
        const double lambda = 1 - tail.decay;
        const double left_top = *std::max_element(tail.left.begin(), tail.left.end());
        for (int j = 0; j < n; ++j) {
            double left = 0, right = 0;
            for (int i = 0; i < n; ++i) {
                left += tail.left[i] * chain.kernel[i * n + j];
                right += chain.kernel[j * n + i] * tail.right[i];
            }
            if (tail.left[j] > 1e-6 * left_top) worst = std::max(worst, std::fabs(left / (lambda * tail.left[j]) - 1));
            worst = std::max(worst, std::fabs(right / (lambda * tail.right[j]) - 1));
        }
        // From the quasi-stationary law the run is geometric: its ARL, the
        // steady state without a change, is 1 / (1 - lambda).
        const double from_law = steady_state_arl({Sides::one, 0, h}, drift, drift).arl;
        worst_decay = std::max(worst_decay, std::fabs(from_law * tail.decay - 1));
    }
    std::printf("Perron vectors: worst relative residual %.2e; 1 - lambda against 1 / ARL from the law %.2e\n", worst,
                worst_decay);
    EXPECT_LE(worst, 1e-12);
    EXPECT_LE(worst_decay, 1e-12);
}

TEST(DesignerSteadyState, InvalidArgumentsThrow) {
    const std::vector<std::function<void()>> calls = {
        [] { steady_state_arl({Sides::two, -0.5, 4}, 1, 0); },  // k + k < 0: every run ends within 9 steps
        [] { steady_state_arl({Sides::one, 0.5, -4}, 1, 0); },
        [] { steady_state_arl({Sides::one, 0.5, 4}, std::nan(""), 0); },
        [] { steady_state_arl({Sides::one, 0.5, 4}, 1, 1e300); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), mobrelva_designer::ArgumentError) << "call " << i;
}

}  // namespace
