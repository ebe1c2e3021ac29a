// The CARL's distribution over Phase I samples against a Monte Carlo of
// Phase I samples, against an independent quadrature, in its limits, and
// the guaranteed h and Phase I size evaluated back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "designer/design.h"
#include "designer/phase1/estimated_parameters.h"
#include "designer/numeric/normal.h"
#include "designer/run_length.h"
#include "tests/support/engine_error_kind.h"
#include "tools/phase1_case.h"

namespace {

using namespace mobrelva_designer;

constexpr Sides one = Sides::one;
constexpr Sides two = Sides::two;

struct WithError {
    double value, se;
};

struct MonteCarloCase {
    designer_test::Phase1Case c;
    WithError at_least, q10, q50, q90, mean;
};

// tools/phase1_monte_carlo.cpp, 1e6 Phase I samples per row, drawn as m
// subgroups of n normal observations; standard errors beside each value.
// The mean CARLs of the one-sided rows with m = 25, n = 1 and with k = 1 are
// too heavy-tailed for a sample mean (their second moments are infinite or
// nearly so) and are not compared.
const std::vector<MonteCarloCase> monte_carlo = {
    {{two, 0.5, 4.7737999999999996, 0, 0, 100, 1, false, 370}, {0.348601, 0.00048}, {132.0542, 0.12},
     {286.9474, 0.24}, {686.0728, 0.88}, {368.8861, 0.3}},
    {{two, 0.5, 4.7737999999999996, 0, 0, 50, 1, false, 370}, {0.313681, 0.00046}, {83.21533, 0.11},
     {236.5243, 0.26}, {828.169, 1.6}, {403.7223, 0.67}},
    {{two, 0.5, 4, 0, 0.5, 50, 5, false, 20}, {0.723060, 0.00045}, {15.15509, 0.0098},
     {26.45131, 0.017}, {56.43455, 0.063}, {32.65983, 0.022}},
    {{two, 0.5, 4, 0, 0, 30, 1, true, 150}, {0.330738, 0.00047}, {59.00065, 0.069},
     {129.3836, 0.07}, {165.9821, 0.01}, {120.3975, 0.04}},
    {{two, 0.25, 8, 2, 0.25, 80, 5, true, 100}, {0.363279, 0.00048}, {36.30686, 0.03},
     {77.03782, 0.07}, {217.1499, 0.3}, {103.5396, 0.076}},
    {{one, 0.5, 5, 0, 0, 25, 1, false, 400}, {0.633276, 0.00048}, {87.88272, 0.2},
     {787.1466, 2.1}, {18918.5, 96}, {0, 0}},
    {{one, 0.5, 4, 0, 1, 200, 5, false, 8}, {0.658172, 0.00047}, {7.281864, 0.0013},
     {8.377884, 0.0012}, {9.806947, 0.0023}, {8.480912, 0.001}},
    {{one, 0.5, 4, 0, 0, 25, 5, true, 300}, {0.533843, 0.0005}, {74.61441, 0.13},
     {335.7187, 0.57}, {2102.859, 5}, {1011.744, 3.5}},
    {{one, 0.5, 4, 2, 0, 100, 1, false, 200}, {0.692658, 0.00046}, {109.7858, 0.15},
     {305.2408, 0.34}, {1020.249, 1.8}, {495.3157, 0.69}},
    {{one, 1, 2.5, 0, 0.75, 40, 1, false, 15}, {0.789043, 0.00041}, {11.39668, 0.011},
     {25.99737, 0.026}, {84.44423, 0.15}, {0, 0}},
};

TEST(DesignerEstimatedParameters, AgreesWithMonteCarloOfPhaseOneSamples) {
    double worst = 0;
    const char* worst_what = "";
    std::size_t worst_row = 0;
    auto compare = [&](std::size_t row, const char* what, double engine, const WithError& mc) {
        const double units = std::fabs(engine - mc.value) / mc.se;
        if (units > worst) {
            worst = units;
            worst_what = what;
            worst_row = row;
        }
    };
    for (std::size_t i = 0; i < monte_carlo.size(); ++i) {
        const designer_test::Phase1Case& c = monte_carlo[i].c;
        const Scheme s{c.sides, c.k, c.h};
        const PhaseOne p{c.m, c.n, c.sigma_known};
        const MonteCarloCase& mc = monte_carlo[i];
        compare(i, "P(CARL >= a)", carl_prob_at_least(s, c.delta, c.start, p, c.a).value, mc.at_least);
        const std::vector<Estimate> q = carl_quantiles(s, c.delta, c.start, p, {0.1, 0.5, 0.9});
        compare(i, "q10", q[0].value, mc.q10);
        compare(i, "q50", q[1].value, mc.q50);
        compare(i, "q90", q[2].value, mc.q90);
        for (const Estimate& e : q) EXPECT_LE(e.error_estimate, 1e-7 * e.value) << "row " << i << " q " << e.value;
        const CarlMoments moments = carl_moments(s, c.delta, c.start, p);
        if (mc.mean.se > 0) {
            ASSERT_TRUE(moments.mean) << "row " << i << ": " << moments.mean_note;
            compare(i, "mean", moments.mean->value, mc.mean);
        }
    }
    const designer_test::Phase1Case& w = monte_carlo[worst_row].c;
    std::printf("Monte Carlo: %zu rows, worst row %zu (%s-sided m %lld n %d %s) %s: %.2f standard errors\n",
                monte_carlo.size(), worst_row, w.sides == one ? "one" : "two", w.m, w.n,
                w.sigma_known ? "sigma known" : "sigma estimated", worst_what, worst);
    EXPECT_LE(worst, 4.0);
}

// An independent quadrature of P(CARL >= a): composite Gauss-Legendre in W
// itself (not the Wilson-Hilferty variable) against the chi density, 16
// panels of 24 points on [W_c, 1 + 12 / sqrt(2 nu)] in t = sqrt(W - W_c)
// (W_c found by bisection; 0 for one side), and each threshold in Z by
// bisection on arl().
double reference_at_least(const Scheme& scheme, double delta, long long m, double nu, double a) {
    const double sqrt_m = std::sqrt(static_cast<double>(m));
    auto bisect = [](const std::function<bool(double)>& above, double lo, double hi) {
        for (int i = 0; i < 100; ++i) {
            const double mid = 0.5 * (lo + hi);
            (above(mid) ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    };
    auto conditional = [&](double w) { return Scheme{scheme.sides, scheme.k * w, scheme.h * w}; };
    const double w_top = 1 + 12 / std::sqrt(2 * nu);
    double w_c = 0;
    if (scheme.sides == two) w_c = bisect([&](double w) { return arl(conditional(w), 0).arl < a; }, 1e-6, w_top);
    auto inner = [&](double w) {
        const Scheme s = conditional(w);
        if (scheme.sides == one) {
            const double mu = bisect([&](double x) { return arl(s, x).arl >= a; }, -20, 20);
            return normal_cdf(sqrt_m * (mu - delta));
        }
        if (arl(s, 0).arl < a) return 0.0;
        const double mu = bisect([&](double x) { return arl(s, x).arl >= a; }, 0, 20);
        return normal_cdf(sqrt_m * (delta + mu)) - normal_cdf(sqrt_m * (delta - mu));
    };
    const double log_c = std::log(2.0) + 0.5 * nu * std::log(0.5 * nu) - std::lgamma(0.5 * nu);
    auto density = [&](double w) { return std::exp(log_c + (nu - 1) * std::log(w) - 0.5 * nu * w * w); };
    // 24-point Gauss-Legendre nodes on [-1, 1] by Newton on P_24.
    std::vector<double> x(24), weight(24);
    for (int i = 0; i < 24; ++i) {
        double z = std::cos(M_PI * (i + 0.75) / 24.5), dp = 0;
        for (int it = 0; it < 50; ++it) {
            double p0 = 1, p1 = z;
            for (int j = 1; j < 24; ++j) {
                const double p2 = ((2 * j + 1) * z * p1 - j * p0) / (j + 1);
                p0 = p1;
                p1 = p2;
            }
            dp = 24 * (z * p1 - p0) / (z * z - 1);
            z -= p1 / dp;
        }
        x[i] = z;
        weight[i] = 2 / ((1 - z * z) * dp * dp);
    }
    const double t_end = std::sqrt(w_top - w_c);
    double sum = 0;
    for (int panel = 0; panel < 16; ++panel)
        for (int i = 0; i < 24; ++i) {
            const double width = t_end / 16;
            const double t = width * (panel + 0.5 * (x[i] + 1));
            const double w = w_c + t * t;
            sum += 0.5 * width * weight[i] * 2 * t * density(w) * inner(w);
        }
    return sum;
}

TEST(DesignerEstimatedParameters, ProbabilitiesAgreeWithAnIndependentQuadrature) {
    struct Case {
        Sides sides;
        double k, h, delta;
        long long m;
        int n;
        double a;
    };
    const std::vector<Case> cases = {{two, 0.5, 4.7738, 0, 100, 1, 370}, {two, 0.5, 4, 0.5, 50, 5, 20},
                                     {one, 0.5, 5, 0, 25, 1, 400},       {one, 0.5, 4, 1, 200, 5, 8},
                                     {one, -0.25, 12, 0, 60, 1, 150},    {one, 0.5, 4, 0, 10, 1, 300},
                                     {two, 0.5, 4.7738, 0.25, 5, 1, 100}};
    double worst = 0, worst_estimate = 0;
    for (const Case& c : cases) {
        const PhaseOne p{c.m, c.n, false};
        const Estimate engine = carl_prob_at_least({c.sides, c.k, c.h}, c.delta, 0, p, c.a);
        const double reference = reference_at_least({c.sides, c.k, c.h}, c.delta, c.m, p.nu(), c.a);
        worst = std::max(worst, std::fabs(engine.value - reference));
        worst_estimate = std::max(worst_estimate, engine.error_estimate);
        EXPECT_LE(std::fabs(engine.value - reference), engine.error_estimate) << "k " << c.k << " h " << c.h;
    }
    std::printf("independent quadrature: worst difference %.2e, largest error estimate %.2e\n", worst,
                worst_estimate);
    EXPECT_LE(worst, 1e-9);
    EXPECT_LE(worst_estimate, 1e-8);
}

TEST(DesignerEstimatedParameters, CollapsesOntoTheKnownParameterArlAsMGrows) {
    // The spread of the CARL's quantiles falls as 1 / sqrt m, and the
    // quantiles close in on the known-parameter ARL.
    for (const Scheme& s : {Scheme{one, 0.5, 4}, Scheme{two, 0.5, 5}}) {
        const double known = arl(s, 0.25).arl;
        double last_spread = 0;
        for (long long m : {10000LL, 1000000LL, 100000000LL}) {
            const std::vector<Estimate> q = carl_quantiles(s, 0.25, 0, {m, 1, false}, {0.1, 0.5, 0.9});
            const double spread = (q[2].value - q[0].value) / known;
            EXPECT_LT(std::fabs(q[1].value / known - 1), spread) << "m " << m;
            if (last_spread > 0) {
                EXPECT_NEAR(last_spread / spread, 10.0, 1.0) << "m " << m;
            }
            last_spread = spread;
        }
    }
}

TEST(DesignerEstimatedParameters, TwoSidedProbabilityIsSymmetricInZ) {
    // Sigma known, delta = 0: CARL(Z) = CARL(-Z), so P(CARL >= a) =
    // 2 Phi(sqrt m mu*) - 1 with mu* > 0 the root of ARL(mu) = a, found here
    // by bisection; and the mirrored shifts -delta, delta agree, with sigma
    // known or estimated.
    const Scheme s{two, 0.5, 4.7738};
    for (long long m : {25LL, 100LL}) {
        double lo = 0, hi = 5;
        for (int i = 0; i < 100; ++i) (arl(s, 0.5 * (lo + hi)).arl >= 300 ? lo : hi) = 0.5 * (lo + hi);
        const double expected = 1 - 2 * normal_cdf(-std::sqrt(static_cast<double>(m)) * 0.5 * (lo + hi));
        EXPECT_NEAR(carl_prob_at_least(s, 0, 0, {m, 1, true}, 300).value, expected, 1e-10) << "m " << m;
        for (bool known : {true, false}) {
            const PhaseOne p{m, 5, known};
            EXPECT_NEAR(carl_prob_at_least(s, 0.3, 0, p, 100).value, carl_prob_at_least(s, -0.3, 0, p, 100).value,
                        1e-10)
                << "m " << m << " sigma known " << known;
        }
    }
}

TEST(DesignerEstimatedParameters, GuaranteedHGivesTheProbabilityEvaluatedBack) {
    double worst = 0;
    for (Sides sides : {one, two})
        for (int n : {1, 5})
            for (bool known : {false, true}) {
                const PhaseOne p{50, n, known};
                const GuaranteedDesign g = guaranteed_h(sides, 0.5, 370, p, 0.1);
                EXPECT_LE(g.h_error_estimate, 1e-8 * g.h);
                const double back = carl_prob_at_least({sides, 0.5, g.h}, 0, 0, p, 370).value;
                worst = std::max(worst, std::fabs(back - 0.9));
                // A guarantee for 90% of samples needs more than the known-parameter h.
                EXPECT_GT(g.h, h_for_k(sides, 0.5, 0, 370)) << "n " << n << " known " << known;
            }
    // From a head start of 2 (both sides start there).
    for (Sides sides : {one, two}) {
        const GuaranteedDesign g = guaranteed_h(sides, 0.5, 370, {100, 1, false}, 0.2, 2.0);
        const double back = carl_prob_at_least({sides, 0.5, g.h}, 0, 2.0, {100, 1, false}, 370).value;
        worst = std::max(worst, std::fabs(back - 0.8));
    }
    // k = 3 has no known-parameter h for 370 (h = 0 already gives 741): the
    // search starts at h = 1 instead, and still finds the guaranteed h.
    {
        const GuaranteedDesign g = guaranteed_h(one, 3.0, 370, {50, 1, false}, 0.1);
        const double back = carl_prob_at_least({one, 3.0, g.h}, 0, 0, {50, 1, false}, 370).value;
        worst = std::max(worst, std::fabs(back - 0.9));
    }
    std::printf("guaranteed h evaluated back: worst |P - (1 - p)| %.2e\n", worst);
    EXPECT_LE(worst, 1e-9);
}

TEST(DesignerEstimatedParameters, PhaseOneSizeIsTheLeastThatMeetsTheGuarantee) {
    for (const Scheme& s : {Scheme{one, 0.5, 4}, Scheme{two, 0.5, 4.7738}})
        for (int n : {1, 5}) {
            const PhaseOneSize size = phase1_size(s, arl(s, 0).arl, 0.2, 0.1, n, false);
            EXPECT_GE(size.prob_at_least.value, 0.9);
            const double a = 0.8 * arl(s, 0).arl;
            EXPECT_LT(carl_prob_at_least(s, 0, 0, {size.m - 1, n, false}, a).value, 0.9) << "m " << size.m;
        }
}

TEST(DesignerEstimatedParameters, AMeanDominatedByRareSamplesAgreesWithBruteForce) {
    // One-sided k = 0.5, h = 5, m = 25: the mean CARL (216559) is eleven times
    // the 90% quantile; tools/phase1_mean_reference.cpp integrates it by
    // composite rules in W itself out to W = 6.
    const CarlMoments m = carl_moments({one, 0.5, 5}, 0, 0, {25, 1, false});
    ASSERT_TRUE(m.mean) << m.mean_note;
    const double reference = 216559.450983849;
    std::printf("heavy-tailed mean: %.9g against %.9g (estimate %.1e)\n", m.mean->value, reference,
                m.mean->error_estimate);
    EXPECT_NEAR(m.mean->value, reference, 1e-8 * reference);
    EXPECT_LE(m.mean->error_estimate, 1e-6 * reference);
    EXPECT_FALSE(m.sd) << "its second moment is infinite";
}

TEST(DesignerEstimatedParameters, KnownSigmaMomentsAgreeWithABruteForceQuadratureOverZ) {
    // Sigma known: CARL(Z) = ARL(delta - Z / sqrt m), Z ~ N(0, 1).  Its
    // first two moments by the midpoint rule in steps of 1/64 over Z in
    // [-14, 14 + 8 (h + 1.5) / sqrt m], beyond the peak of CARL^2 phi(z),
    // which lies far out when m is small (near z = 16 for h = 4 at m = 3,
    // where the first range in Z of the engine's panels missed 5.6e-5 of the
    // SDARL).  At m = 2 the second moment is infinite (CARL^2 phi(z) grows
    // without end): no SDARL, where 1.5e40 was printed.
    struct Case {
        Sides sides;
        double k, h, delta;
        long long m;
        bool sd_finite;
    };
    const std::vector<Case> cases = {{one, 0.5, 4, 0, 2, false},
                                     {one, 0.5, 4, 0, 3, true},
                                     {one, 0.5, 5, 0.5, 5, true},
                                     {one, 0.25, 6, 0, 10, true}};
    double worst = 0;
    for (const Case& c : cases) {
        const Scheme s{c.sides, c.k, c.h};
        const double root_m = std::sqrt(static_cast<double>(c.m)), step = 1.0 / 64;
        double first = 0, second = 0;
        for (double z = -14 + 0.5 * step; z < 14 + 8 * (c.h + 1.5) / root_m; z += step) {
            const double l = arl(s, c.delta - z / root_m).arl, w = step * normal_density(z);
            first += w * l;
            second += w * l * l;
        }
        const CarlMoments engine = carl_moments(s, c.delta, 0, {c.m, 1, true});
        ASSERT_TRUE(engine.mean) << engine.mean_note;
        worst = std::max(worst, std::fabs(engine.mean->value / first - 1));
        ASSERT_EQ(engine.sd.has_value(), c.sd_finite) << "m " << c.m << ": " << engine.sd_note;
        if (c.sd_finite) worst = std::max(worst, std::fabs(engine.sd->value / std::sqrt(second - first * first) - 1));
    }
    std::printf("sigma known, mean and SDARL against a brute-force quadrature in Z: worst relative difference %.2e\n",
                worst);
    EXPECT_LE(worst, 1e-6);
}

TEST(DesignerEstimatedParameters, AnInfiniteMeanIsNotPrinted) {
    // One-sided, m = 10: the CARL grows as exp(c W^2) faster than W's density
    // falls, so no finite mean can be given.
    const CarlMoments m = carl_moments({one, 0.5, 5}, 0, 0, {10, 1, false});
    EXPECT_FALSE(m.mean);
    EXPECT_FALSE(m.sd);
    EXPECT_NE(m.mean_note.find("not computable"), std::string::npos);
}

TEST(DesignerEstimatedParameters, RefusesInvalidArguments) {
    using mobrelva::testing::EngineErrorKind, mobrelva::testing::kind_name, mobrelva::testing::thrown_kind;
    constexpr EngineErrorKind invalid = EngineErrorKind::argument, none = EngineErrorKind::no_solution;
    const Scheme s{one, 0.5, 4};
    const std::vector<std::pair<std::function<void()>, EngineErrorKind>> calls = {
        {[&] { carl_prob_at_least(s, 0, 0, {1, 1, false}, 100); }, invalid},
        {[&] { carl_prob_at_least(s, 0, 0, {10, 0, false}, 100); }, invalid},
        {[&] { carl_prob_at_least(s, 0, 0, {10, 1, false}, 1); }, invalid},
        {[&] { carl_prob_at_least({two, -0.5, 8}, 0, 0, {10, 1, false}, 100); }, invalid},
        {[&] { carl_prob_at_least({two, 0.5, 4, true, 0.25, 6}, 0, 0, {10, 1, false}, 100); }, invalid},
        {[&] { carl_prob_at_least({Sides::crosier, 0.5, 4}, 0, 0, {10, 1, false}, 100); }, invalid},
        {[&] { carl_prob_at_least(s, 0, 5, {10, 1, false}, 100); }, invalid},
        {[&] { carl_quantiles(s, 0, 0, {10, 1, false}, {0.5, 1.0}); }, invalid},
        {[&] { guaranteed_h(one, 0.5, 370, {50, 1, false}, 0); }, invalid},
        {[&] { phase1_size(s, 1000, 0.2, 0.1, 1, false); }, none},  // 0.8 * 1000 above its known-parameter ARL
        {[&] { phase1_size(s, 370, 1.0, 0.1, 1, false); }, invalid},
    };
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_STREQ(kind_name(thrown_kind(calls[i].first)), kind_name(calls[i].second)) << "call " << i;
}

}  // namespace
