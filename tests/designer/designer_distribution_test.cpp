// Run-length distribution and quantiles: the geometric law at h = 0, the
// mean of the distribution against the ARL, quantiles against the
// distribution function and against an exact oracle at long runs, the
// distribution against long-double powers, unresolved quantiles, and
// argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "designer/chain/chain_tail.h"
#include "designer/chain/tail_quantile.h"
#include "designer/chain/discrete_chain.h"
#include "designer/model/errors.h"
#include "designer/run_length.h"
#include "designer/run_length_distribution.h"
#include "tests/support/fp_environment.h"

namespace {

// Each test restores the floating-point environment it found.
class DesignerDistribution : public mobrelva::testing::FpEnvironmentTest {};

using mobrelva_designer::arl;
using mobrelva_designer::run_length_cdf;
using mobrelva_designer::run_length_quantile;
using mobrelva_designer::Scheme;
using mobrelva_designer::Sides;

TEST_F(DesignerDistribution, ZeroDecisionIntervalIsGeometric) {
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

TEST_F(DesignerDistribution, MeanOfTheDistributionIsTheArl) {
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

TEST_F(DesignerDistribution, QuantilesBracketTheDistributionFunctionUpToLongRuns) {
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

TEST_F(DesignerDistribution, QuantilesAtLongRunsMatchAnExactOracle) {
    // An offline oracle: the Nystrom chain on a 40- to 60-node Gauss-Legendre
    // grid of [0, h] (more nodes than the engine's) in 40-digit arithmetic,
    // its powers by exact repeated squaring, each quantile lifted digit by
    // digit: no geometric tail and no elimination.  A quantile may differ
    // where P(RL <= n) lies close to p: the difference in steps times the
    // density there, about (1 - p) / ARL, must stay below 1e-12; and the
    // quantile's bounds must hold the oracle's.
    struct Case {
        double k, h, mean, start, arl;
        std::vector<long long> quantiles;  // at 1e-6, 0.05, 0.5, 0.9, 0.99
    };
    const std::vector<double> ps = {1e-6, 0.05, 0.5, 0.9, 0.99};
    const std::vector<Case> cases = {
        {0.25, 20, 0.3, 0, 247.4, {16, 68, 200, 472, 861}},
        {0.5, 12, 0, 0, 1.037e6, {16, 53189, 718507, 2386782, 4773543}},
        {0.5, 20, 0, 0, 3.090e9, {3126, 158500343, 2141879248, 7115168765, 14230337494}},
        {0.5, 20, 0, 10, 3.090e9, {10, 158421752, 2141800656, 7115090174, 14230258903}},
        {1.0, 14, 0, 0, 7.043e12, {7042675, 361241110324, 4881598269414, 16216318439089, 32432636878164}},
        {1.5, 10, 0, 0, 6.551e13, {65510171, 3360230476102, 45408163159483, 150842652936703, 301685305873399}},
        {1.0, 16, 0, 0, 3.845e14,
         {384516285, 19723096337922, 266526234701183, 885380987078368, 1770761974156720}},
        {1.0, 17, 0, 0, 2.841e15,
         {2841212301, 145735065285289, 1969377300041867, 6542129782442459, 13084259564884897}},
        {0.5, 4, -4, 0, 1.053e17,
         {105278543239, 5400080610960410, 72973488932153977, 242412683065674304, 484825366131348466}},
    };
    double worst = 0;
    std::string worst_row;
    int outside = 0;
    for (const Case& c : cases) {
        const std::vector<mobrelva_designer::QuantileValue> q =
            mobrelva_designer::run_length_quantile_values({Sides::one, c.k, c.h}, c.mean, ps, c.start);
        for (std::size_t i = 0; i < ps.size(); ++i) {
            ASSERT_TRUE(q[i].resolved()) << "k " << c.k << " h " << c.h << " p " << ps[i];
            // The bounds hold the oracle's quantile.
            if (!(q[i].low <= c.quantiles[i] && c.quantiles[i] <= q[i].high)) {
                ++outside;
                ADD_FAILURE() << "k " << c.k << " h " << c.h << " p " << ps[i] << ": [" << q[i].low << ", "
                              << q[i].high << "] against " << c.quantiles[i];
            }
            const double steps = std::fabs(static_cast<double>(q[i].value - c.quantiles[i]));
            const double gap = steps * (1 - ps[i]) / c.arl;
            if (gap >= worst) {
                worst = gap;
                worst_row = "k " + std::to_string(c.k) + " h " + std::to_string(c.h) + " mean " +
                            std::to_string(c.mean) + " p " + std::to_string(ps[i]) + ": " + std::to_string(q[i].value) +
                            " against " + std::to_string(c.quantiles[i]);
            }
        }
    }
    std::printf("quantiles at ARLs up to 1e17 against the oracle: worst P(RL <= n) gap %.2e (%s), %d outside their "
                "bounds\n",
                worst, worst_row.c_str(), outside);
    EXPECT_LE(worst, 1e-12);
}

TEST_F(DesignerDistribution, QuantilesFarInTheTailHoldTheTruthWithinTheirBounds) {
    // ARLs above 2^53 (8.5e18 and 1.5e18): the quantiles lie where the
    // doubles' spacing exceeds a step and the tail's rounding spans many
    // steps.  The truth from tools/tail_quantile_oracle.py: the Nystrom
    // chain on 80 to 180 Gauss-Legendre nodes in 60-digit decimals, its
    // Perron root and vectors by inverse iteration there (two node counts
    // agree to every digit shown).  The bounds must hold it and span at most
    // 2e-12 of it, relative (1 - lambda's 1e-13 and the Perron constant's
    // 3e-13 each way, the latter through log 2 at p = 1/2); the value must
    // lie within them.
    struct Case {
        double k, h, mean, p;
        long long truth;
    };
    const std::vector<Case> cases = {
        {1, 21, 0, 0.001, 8473767809536316LL},
        {1, 21, 0, 0.5, 5870630992057847734LL},
        {0.5, 40, 0, 0.99, 6904064633703278060LL},
    };
    double worst = 0, widest = 0;
    for (const Case& c : cases) {
        const auto q = mobrelva_designer::run_length_quantile_values({Sides::one, c.k, c.h}, c.mean, {c.p}).front();
        ASSERT_TRUE(q.resolved()) << q.unresolved;
        const std::string row = "k " + std::to_string(c.k) + " h " + std::to_string(c.h) + " p " + std::to_string(c.p);
        EXPECT_LE(q.low, c.truth) << row;
        EXPECT_GE(q.high, c.truth) << row;
        EXPECT_TRUE(q.low <= q.value && q.value <= q.high) << row;
        const double truth = static_cast<double>(c.truth);
        worst = std::max(worst, std::fabs(static_cast<double>(q.value - c.truth)) / truth);
        widest = std::max(widest, static_cast<double>(q.high - q.low) / truth);
    }
    std::printf("tail quantiles beyond 2^53: worst relative error %.2e, widest bounds %.2e relative\n", worst, widest);
    EXPECT_LE(widest, 2e-12);
}

TEST_F(DesignerDistribution, TailQuantileIsTheLeastStepItsLawReaches) {
    // The root of the tail's exponential rounds by a few ulps of t, a step
    // or more beyond 2^53: the value must still be the least n whose law
    // reaches p, P(RL <= n) >= p by the tail's own cdf and survival, with
    // the double below it (one spacing down) short of p.
    const std::vector<double> decays = {3e-17, 1.1807e-19, 6.67e-19, 2.5e-18};
    const std::vector<double> ps = {0.001, 0.3, 0.5, 0.7, 0.99};
    int checked = 0;
    for (double decay : decays)
        for (double p : ps)
            for (double survival : {1.0, 1 - 1e-9}) {
                mobrelva_designer::GeometricTail tail;
                tail.base = 1025;
                tail.cdf0 = 1 - survival;
                tail.survival0 = survival;
                tail.decay = decay;
                const auto q = mobrelva_designer::tail_quantile(tail, p);
                if (!q.resolved()) continue;
                const double t = static_cast<double>(q.value - tail.base);
                const double below = t - std::max(1.0, t - std::nextafter(t, 0.0));
                auto reaches = [&](double x) { return p <= 0.5 ? tail.cdf(x) >= p : tail.survival(x) <= 1 - p; };
                EXPECT_TRUE(reaches(t)) << "decay " << decay << " p " << p;
                EXPECT_FALSE(reaches(below)) << "decay " << decay << " p " << p << " t " << t;
                ++checked;
            }
    std::printf("%d tail quantiles, each the least step its law reaches\n", checked);
    EXPECT_GE(checked, 30);
}

// P(RL <= n) of the chain by repeated squaring in long double, the diagonal
// taken from the row sums 1 - s as the chain defines them: 11 more bits per
// squaring than double, so its drift stays below 1e-11 up to 1e8 steps.
long double long_double_cdf(const mobrelva_designer::DiscreteChain& chain, unsigned long long n) {
    const int size = chain.size;
    using Matrix = std::vector<long double>;
    Matrix power(static_cast<std::size_t>(size) * size);
    std::vector<long double> sum(chain.signal.begin(), chain.signal.end()), signalled(size, 0.0L);
    for (int i = 0; i < size; ++i) {
        long double off = 0;
        for (int j = 0; j < size; ++j)
            if (j != i) off += power[i * size + j] = chain.kernel[i * size + j];
        power[i * size + i] = (1.0L - chain.signal[i]) - off;
    }
    auto apply = [&](const Matrix& a, const std::vector<long double>& v) {
        std::vector<long double> out(size, 0.0L);
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j) out[i] += a[i * size + j] * v[j];
        return out;
    };
    const unsigned long long m = n - 1;
    for (int bit = 0; (m >> bit) != 0; ++bit) {
        if ((m >> bit) & 1u) {
            signalled = apply(power, signalled);
            for (int i = 0; i < size; ++i) signalled[i] += sum[i];
        }
        std::vector<long double> next = apply(power, sum);
        for (int i = 0; i < size; ++i) sum[i] += next[i];
        Matrix square(power.size(), 0.0L);
        for (int i = 0; i < size; ++i)
            for (int l = 0; l < size; ++l)
                for (int j = 0; j < size; ++j) square[i * size + j] += power[i * size + l] * power[l * size + j];
        power.swap(square);
    }
    long double value = chain.start_signal;
    for (int i = 0; i < size; ++i) value += chain.start_row[i] * signalled[i];
    return value;
}

TEST_F(DesignerDistribution, DistributionAgreesWithLongDoubleSquaringOfTheSameChain) {
    // In-control ARL 5.7e7 (k 0.5, h 16): the double powers drift by about
    // 1e-8 at 2e8 steps, the geometric tail does not; and a chain with an
    // upward drift on a long interval, whose shape settles slowly.
    struct Case {
        double k, h, mean, start;
        std::vector<unsigned long long> ns;
    };
    const std::vector<Case> cases = {
        {0.5, 16, 0, 0, {10, 1000, 100000, 30000000, 60000000, 200000000}},
        {0.5, 16, 0, 8, {7, 5000, 80000000}},
        {-0.5, 60, 0, 0, {50, 120, 400, 3000}},
    };
    double worst = 0;
    for (const Case& c : cases) {
        const auto chain = mobrelva_designer::one_sided_chain(c.mean - c.k, c.h, c.start);
        for (unsigned long long n : c.ns) {
            const double engine = run_length_cdf({Sides::one, c.k, c.h}, c.mean, static_cast<long long>(n), c.start);
            worst = std::max(worst, static_cast<double>(std::fabs(engine - long_double_cdf(chain, n))));
        }
    }
    std::printf("P(RL <= n) against long-double squaring of the chain: worst absolute difference %.2e\n", worst);
    EXPECT_LE(worst, 1e-10);
}

TEST_F(DesignerDistribution, AnyChainTwoStatesWithAClosedForm) {
    // Not a CUSUM: two states with K = [[a, b], [c, d]] and signal
    // probabilities s0, s1, as any scheme may hand over.  The eigenvalues
    // of I - K solve mu^2 - t mu + det = 0 with t = (b + s0) + (c + s1) and
    // det = b s1 + c s0 + s0 s1 (no cancellation), so the small one is
    // 2 det / (t + sqrt(t^2 - 4 det)); from state 0, P(RL > n) =
    // alpha (1 - mu)^n + (a mode of ratio about 1/2), alpha from the
    // Perron vectors (c, e) and (b, e), e = lambda - a = b + s0 - mu.
    const long double b = 1e-3L, c = 0.5L, s0 = 1e-12L, s1 = 1e-13L;
    mobrelva_designer::DiscreteChain chain;
    chain.size = 2;
    const double a = static_cast<double>(1 - b - s0), d = static_cast<double>(1 - c - s1);
    chain.kernel = {a, static_cast<double>(b), static_cast<double>(c), d};
    chain.signal = {static_cast<double>(s0), static_cast<double>(s1)};
    chain.start_row = {a, static_cast<double>(b)};
    chain.start_signal = static_cast<double>(s0);
    const long double t = (b + s0) + (c + s1), det = b * s1 + c * s0 + s0 * s1;
    const long double mu = 2 * det / (t + std::sqrt(t * t - 4 * det));
    const long double e = b + s0 - mu;
    const long double alpha = b * (c + e) / (c * b + e * e);
    const auto tail = mobrelva_designer::chain_tail(chain);
    ASSERT_TRUE(tail.converged);
    EXPECT_NEAR(static_cast<double>(tail.decay / mu), 1.0, 1e-13);
    mobrelva_designer::RunLengthDistribution distribution(chain);
    for (double p : {0.01, 0.5, 0.99}) {
        const long double steps = std::log((1 - p) / alpha) / std::log1p(-mu);
        const long long expected = static_cast<long long>(std::ceil(steps));
        EXPECT_EQ(distribution.quantile(p).value, expected) << "p " << p;
    }
    const long long n = 1000000000000LL;
    const long double survival = alpha * std::exp(n * std::log1p(-mu));
    EXPECT_NEAR(distribution.cdf(n).value(), static_cast<double>(1 - survival), 1e-14);
}

TEST_F(DesignerDistribution, QuantilesBeyondTheRangeAreUnresolvedAndTheRestIncrease) {
    // ARL 8.9e18 at mean -4.5 (k 0.5, h 4): q(0.9) and q(0.99) lie beyond
    // 2^63 - 1; at mean -40 the ARL leaves the double range and no quantile
    // is within reach.
    const Scheme s{Sides::one, 0.5, 4};
    const std::vector<double> ps = {1e-9, 0.05, 0.5, 0.9, 0.99};
    const auto far = mobrelva_designer::run_length_quantiles(s, -4.5, ps);
    EXPECT_TRUE(far[0] && far[1] && far[2]);
    EXPECT_FALSE(far[3] || far[4]);
    EXPECT_TRUE(*far[0] < *far[1] && *far[1] < *far[2]) << *far[0] << " " << *far[1] << " " << *far[2];
    for (const auto& q : mobrelva_designer::run_length_quantiles(s, -40, ps)) EXPECT_FALSE(q.has_value());
    EXPECT_LE(run_length_cdf(s, -40, 1LL << 62), 1e-300);
}

TEST_F(DesignerDistribution, QuantilesOfSeveralPShareOneChainAndAgreeWithEachAlone) {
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

TEST_F(DesignerDistribution, InvalidArgumentsThrow) {
    const Scheme one{Sides::one, 0.5, 4}, two{Sides::two, 0.5, 4};
    const std::vector<std::function<void()>> calls = {
        [&] { run_length_cdf(two, 0, 10, 4.0); },     [&] { run_length_quantile(two, 0, 1.5); },
        [&] { run_length_cdf(one, 0, -1); },          [&] { run_length_quantile(one, 0, 0.0); },
        [&] { run_length_quantile(one, 0, 1.0); },    [&] { run_length_quantile(one, 0, std::nan("")); },
        [&] { run_length_cdf(one, 0, 10, 4.0); },     [&] { run_length_cdf({Sides::one, 0.5, -1}, 0, 10); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), mobrelva_designer::ArgumentError) << "call " << i;
}

}  // namespace
