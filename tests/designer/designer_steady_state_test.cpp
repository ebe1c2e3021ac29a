// Conditional steady-state ARL: h = 0, the geometric exit from the
// quasi-stationary distribution, and an independent Markov chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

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
    const std::vector<long double> p0 = designer_test::brook_evans_transitions(d0, h, t);
    std::vector<long double> pi(t, 1.0L / t);
    for (long double change = 1; change > 1e-18L;) {
        std::vector<long double> next(t, 0.0L);
        long double total = 0;
        for (int i = 0; i < t; ++i)
            for (int j = 0; j < t; ++j) next[j] += pi[i] * p0[i * t + j];
        for (long double x : next) total += x;
        change = 0;
        for (int j = 0; j < t; ++j) {
            next[j] /= total;
            change = std::max(change, std::fabs(next[j] - pi[j]));
        }
        pi.swap(next);
    }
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

TEST(DesignerSteadyState, InvalidArgumentsThrow) {
    const std::vector<std::function<void()>> calls = {
        [] { steady_state_arl({Sides::two, 0.5, 4}, 1, 0); },
        [] { steady_state_arl({Sides::one, 0.5, -4}, 1, 0); },
        [] { steady_state_arl({Sides::one, 0.5, 4}, std::nan(""), 0); },
        [] { steady_state_arl({Sides::one, 0.5, 4}, 1, 1e300); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), std::invalid_argument) << "call " << i;
}

}  // namespace
