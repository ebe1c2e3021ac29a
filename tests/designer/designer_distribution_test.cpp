// Run-length distribution and quantiles: the geometric law at h = 0, the
// mean of the distribution against the ARL, quantiles against the
// distribution function, and argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "designer/run_length.h"
#include "designer/run_length_distribution.h"

namespace {

using mobrelva_designer::arl;
using mobrelva_designer::run_length_cdf;
using mobrelva_designer::run_length_quantile;
using mobrelva_designer::Scheme;
using mobrelva_designer::Sides;

TEST(DesignerDistribution, ZeroDecisionIntervalIsGeometric) {
    // h = 0: P(RL <= n) = 1 - (1 - q)^n with q = Phi(mean - k), and the
    // quantile is the least n with (1 - q)^n <= 1 - p.
    double worst = 0;
    for (double k : {0.0, 1.0, 2.5})
        for (double mean : {0.0, 0.5}) {
            const long double q = 0.5L * std::erfc(-(mean - k) / std::sqrt(2.0L));
            for (long long n : {1LL, 2LL, 7LL, 50LL, 400LL}) {
                const long double exact = -std::expm1(n * std::log1p(-q));
                const double value = run_length_cdf({Sides::one, k, 0.0}, mean, n);
                worst = std::max(worst, static_cast<double>(std::fabs(value / exact - 1)));
            }
            for (double p : {1e-6, 0.1, 0.5, 0.9, 0.999}) {
                const long double steps = std::log1p(-static_cast<long double>(p)) / std::log1p(-q);
                const long long expected = std::max(1LL, static_cast<long long>(std::ceil(steps - 1e-12L)));
                EXPECT_EQ(run_length_quantile({Sides::one, k, 0.0}, mean, p), expected)
                    << "k " << k << " mean " << mean << " p " << p;
            }
        }
    std::printf("h = 0: worst relative error of P(RL <= n) %.2e\n", worst);
    EXPECT_LE(worst, 1e-13);
}

TEST(DesignerDistribution, MeanOfTheDistributionIsTheArl) {
    // sum_{n >= 0} P(RL > n) = ARL: powers of the kernel against the
    // factorisation, from zero and from a head start.
    struct Case {
        double k, h, mean, start;
    };
    double worst = 0;
    for (const Case& c : std::vector<Case>{{0.5, 4, 1.0, 0}, {0.5, 4, 1.5, 2}, {0.0, 3, 0.5, 0}}) {
        const Scheme s{Sides::one, c.k, c.h};
        double sum = 0, survival = 1;
        for (long long n = 1; survival > 1e-17; ++n) {
            sum += survival;
            survival = 1 - run_length_cdf(s, c.mean, n, c.start);
        }
        worst = std::max(worst, std::fabs(sum / arl(s, c.mean, c.start).arl - 1));
    }
    std::printf("sum of survival against ARL: worst relative difference %.2e\n", worst);
    EXPECT_LE(worst, 1e-10);
}

TEST(DesignerDistribution, QuantilesBracketTheDistributionFunctionUpToLongRuns) {
    struct Case {
        double k, h, mean, start;
    };
    // The in-control ARL of the last case is about 1.04e6.
    const std::vector<Case> cases = {{0.5, 4, 0, 0}, {0.5, 4, 0, 2}, {0.25, 30, 1, 0}, {0.5, 12, 0, 0}};
    int checked = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (const Case& c : cases)
        for (double p : {1e-6, 0.05, 0.5, 0.9, 1 - 1e-9}) {
            const Scheme s{Sides::one, c.k, c.h};
            const long long q = run_length_quantile(s, c.mean, p, c.start).value();
            ASSERT_GE(q, 1);
            EXPECT_GE(run_length_cdf(s, c.mean, q, c.start), p) << "h " << c.h << " p " << p;
            EXPECT_LT(run_length_cdf(s, c.mean, q - 1, c.start), p) << "h " << c.h << " p " << p;
            ++checked;
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%d quantiles with their two distribution values in %.3f s\n", checked, seconds);
}

TEST(DesignerDistribution, QuantilesOfSeveralPShareOneChainAndAgreeWithEachAlone) {
    // In any order, and with a p repeated: the chain's powers, squared for
    // the first p, must serve the later ones unchanged.
    const Scheme s{Sides::one, 0.5, 5};
    const std::vector<double> ps = {0.99, 0.01, 0.5, 0.99, 1e-6};
    const std::vector<std::optional<long long>> together = mobrelva_designer::run_length_quantiles(s, 0.25, ps, 1.0);
    ASSERT_EQ(together.size(), ps.size());
    for (std::size_t i = 0; i < ps.size(); ++i)
        EXPECT_EQ(together[i], run_length_quantile(s, 0.25, ps[i], 1.0)) << "p " << ps[i];
    EXPECT_TRUE(mobrelva_designer::run_length_quantiles(s, 0.25, {}, 1.0).empty());
}

TEST(DesignerDistribution, InvalidArgumentsThrow) {
    const Scheme one{Sides::one, 0.5, 4}, two{Sides::two, 0.5, 4};
    const std::vector<std::function<void()>> calls = {
        [&] { run_length_cdf(two, 0, 10); },          [&] { run_length_quantile(two, 0, 0.5); },
        [&] { run_length_cdf(one, 0, -1); },          [&] { run_length_quantile(one, 0, 0.0); },
        [&] { run_length_quantile(one, 0, 1.0); },    [&] { run_length_quantile(one, 0, std::nan("")); },
        [&] { run_length_cdf(one, 0, 10, 4.0); },     [&] { run_length_cdf({Sides::one, 0.5, -1}, 0, 10); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), std::invalid_argument) << "call " << i;
}

}  // namespace
