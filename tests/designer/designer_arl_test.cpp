// ARLs of the engine against published tables, closed forms, an
// independent Markov-chain approximation and a far finer grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "designer/model/errors.h"
#include "designer/run_length.h"
#include "designer/scheme_arl.h"
#include "tests/designer/brook_evans.h"

namespace {

using mobrelva_designer::arl;
using mobrelva_designer::ArlValue;
using mobrelva_designer::Resolution;
using mobrelva_designer::Scheme;
using mobrelva_designer::Sides;

struct Published {
    Sides sides;
    double k, h, mean, start;
    double value;
    double half_unit;  // half a unit of the last published digit
    const char* source;
};

// Two-sided k = 0.5, h = 4 zero state and with the head start h/2: Lucas and
// Crosier (1982), tables 1 and 3.  One-sided: Goel and Wu (1971) and Vance
// (1986); 335.3676 and 465.444 from long-double Nystrom with 400 nodes.
const std::vector<Published> published = {
    {Sides::two, 0.5, 4, 0.00, 0, 168, 0.5, "LC82"},       {Sides::two, 0.5, 4, 0.25, 0, 74.2, 0.05, "LC82"},
    {Sides::two, 0.5, 4, 0.50, 0, 26.6, 0.05, "LC82"},     {Sides::two, 0.5, 4, 0.75, 0, 13.3, 0.05, "LC82"},
    {Sides::two, 0.5, 4, 1.00, 0, 8.38, 0.005, "LC82"},    {Sides::two, 0.5, 4, 1.50, 0, 4.75, 0.005, "LC82"},
    {Sides::two, 0.5, 4, 2.00, 0, 3.34, 0.005, "LC82"},    {Sides::two, 0.5, 4, 2.50, 0, 2.62, 0.005, "LC82"},
    {Sides::two, 0.5, 4, 3.00, 0, 2.19, 0.005, "LC82"},    {Sides::two, 0.5, 4, 4.00, 0, 1.71, 0.005, "LC82"},
    {Sides::two, 0.5, 4, 5.00, 0, 1.31, 0.005, "LC82"},    {Sides::two, 0.5, 4, 0.00, 2, 149, 0.5, "LC82 FIR"},
    {Sides::two, 0.5, 4, 0.25, 2, 62.7, 0.05, "LC82 FIR"}, {Sides::two, 0.5, 4, 0.50, 2, 20.1, 0.05, "LC82 FIR"},
    {Sides::two, 0.5, 4, 0.75, 2, 8.97, 0.005, "LC82 FIR"}, {Sides::two, 0.5, 4, 1.00, 2, 5.29, 0.005, "LC82 FIR"},
    {Sides::two, 0.5, 4, 1.50, 2, 2.86, 0.005, "LC82 FIR"}, {Sides::two, 0.5, 4, 2.00, 2, 2.01, 0.005, "LC82 FIR"},
    {Sides::two, 0.5, 4, 4.00, 2, 1.07, 0.005, "LC82 FIR"},
    {Sides::one, 0.5, 3, 0.00, 0, 117.595, 0.005, "GW71 (117.59, truncated)"},  {Sides::one, 0.5, 3, 1.50, 0, 3.75, 0.005, "GW71"},
    {Sides::one, 0.0, 10, 0.00, 0, 124.66, 0.005, "V86"},  {Sides::one, 0.5, 4, 0.00, 0, 335.3676, 5e-5, "LD"},
    {Sides::two, 0.5, 5, 0.00, 0, 465.444, 5e-4, "LD"},
};

TEST(DesignerArl, PublishedTablesToTheirRounding) {
    double worst = 0;
    std::size_t worst_row = 0;
    double worst_value = 0;
    for (std::size_t i = 0; i < published.size(); ++i) {
        const Published& p = published[i];
        const double value = arl({p.sides, p.k, p.h}, p.mean, p.start).arl;
        const double units = std::fabs(value - p.value) / p.half_unit;
        if (units > worst) {
            worst = units;
            worst_row = i;
            worst_value = value;
        }
    }
    const Published& w = published[worst_row];
    std::printf("published: %zu rows, worst %s k %g h %g mean %g start %g: %.6f vs %g (%.2f half units)\n",
                published.size(), w.source, w.k, w.h, w.mean, w.start, worst_value, w.value, worst);
    EXPECT_LE(worst, 1.0);
}

TEST(DesignerArl, ZeroDecisionIntervalIsGeometric) {
    // h = 0: every observation above k signals, so the run is geometric
    // with success probability Phi(mean - k) per side; the two-sided
    // combination 1/L = 1/L+ + 1/L- is held at the least run, 1, where the
    // sides overlap (k < 0).
    double worst = 0;
    for (double k : {-2.0, -0.5, 0.0, 0.5, 1.5, 3.0, 6.0})
        for (double mean : {-3.0, -1.0, 0.0, 0.7, 2.0}) {
            const long double up = 0.5L * std::erfc(-(mean - k) / std::sqrt(2.0L));
            const long double down = 0.5L * std::erfc(-(-mean - k) / std::sqrt(2.0L));
            const ArlValue one = arl({Sides::one, k, 0.0}, mean);
            const ArlValue two = arl({Sides::two, k, 0.0}, mean);
            const double e1 = static_cast<double>(std::fabs(one.arl * up - 1));
            const long double two_exact = std::max(1.0L, 1 / (up + down));
            const double e2 = static_cast<double>(std::fabs(two.arl / two_exact - 1));
            worst = std::max({worst, e1, e2});
            EXPECT_GE(one.error_estimate, e1 * one.arl) << "k " << k << " mean " << mean;
            EXPECT_GE(two.error_estimate, e2 * two.arl) << "k " << k << " mean " << mean;
        }
    std::printf("h = 0: worst relative error %.2e\n", worst);
    // Phi loses |d|^2 ulps to the rounding of its argument at d = mean - k.
    EXPECT_LE(worst, 100 * std::numeric_limits<double>::epsilon());
}

double brook_evans(double d, double h, double start, int t) {
    const std::vector<long double> v = designer_test::brook_evans_arls(designer_test::brook_evans_transitions(d, h, t), t);
    return static_cast<double>(v[static_cast<int>(std::lround(start / designer_test::state_width(h, t)))]);
}

TEST(DesignerArl, AgreesWithExtrapolatedBrookEvansChain) {
    struct Case {
        double k, h, mean, start;
    };
    // Head starts on state centres of both chains (33 w at t = 67).
    const std::vector<Case> cases = {{0.5, 4, 0, 0}, {0.5, 4, 1, 0}, {0.25, 8, 0.5, 0}, {1, 3, 0, 0},
                                     {0.5, 4, 0, 4 * 33 / 66.5}, {0.5, 5, 0.75, 5 * 20 / 66.5}};
    double worst = 0;
    for (const Case& c : cases) {
        const double coarse = brook_evans(c.mean - c.k, c.h, c.start, 67);
        const double fine = brook_evans(c.mean - c.k, c.h, c.start, 200);
        const double extrapolated = designer_test::extrapolate(coarse, fine);
        const double engine = arl({Sides::one, c.k, c.h}, c.mean, c.start).arl;
        worst = std::max(worst, std::fabs(engine - extrapolated) / engine);
    }
    std::printf("Brook-Evans, extrapolated: worst relative difference %.2e\n", worst);
    EXPECT_LE(worst, 2e-6);
}

TEST(DesignerArl, LargeDecisionIntervalsConvergeAndEstimateTheirError) {
    // Against a grid with half as many nodes again per panel: relative error,
    // the estimate never below the actual error, and never more than 100
    // times it where the actual error is above the reference's rounding.
    double worst_error = 0, worst_under = 0, worst_over = 0;
    int cases = 0;
    for (Sides sides : {Sides::one, Sides::two})
        for (double h : {20.0, 50.0, 100.0, 150.0})
            for (double k : {-0.5, 0.0, 0.1, 0.25, 0.5})
                for (double mean : {-0.3, 0.0, 0.3, 1.0, 3.0})
                    for (double start_fraction : {0.0, 0.5}) {
                        const Scheme s{sides, k, h};
                        const double start = start_fraction * h;
                        // Two-sided schemes with k < 0 run on the joint chain, whose
                        // convergence has tests of its own (designer_joint_test).
                        if (sides == Sides::two && k < 0) continue;
                        const double reference = mobrelva_designer::scheme_arl(s, mean, start, Resolution::reference);
                        if (!(reference <= 1e6)) continue;
                        const ArlValue v = arl(s, mean, start);
                        const double actual = std::fabs(v.arl - reference);
                        const double floor = 1e-14 * reference;
                        worst_error = std::max(worst_error, actual / reference);
                        worst_under = std::max(worst_under, actual / v.error_estimate);
                        worst_over = std::max(worst_over, v.error_estimate / std::max(actual, floor));
                        ++cases;
                    }
    std::printf("%d cases, h 20..150: worst relative error %.2e, actual / estimate %.2f, estimate / actual %.1f\n",
                cases, worst_error, worst_under, worst_over);
    EXPECT_LE(worst_error, 1e-10);
    EXPECT_LE(worst_under, 1.0);
    EXPECT_LE(worst_over, 100.0);
}

TEST(DesignerArl, ErrorEstimatesKeepTheirMarginAndTheirSymmetry) {
    // Where the accurate grid's error stands well above rounding, the
    // estimate (twice the difference against the check grid) is at least
    // 1.5 times the error against a far finer grid: an estimate that lost
    // its factor 2 would fall to about the error itself.
    const Scheme one{Sides::one, 0.25, 20};
    const double reference = mobrelva_designer::scheme_arl(one, 0.3, 0, Resolution::reference);
    const ArlValue v = arl(one, 0.3);
    const double actual = std::fabs(v.arl - reference);
    std::printf("k 0.25, h 20, mean 0.3: error %.2e, estimate %.2e (%.2f times)\n", actual, v.error_estimate,
                v.error_estimate / actual);
    EXPECT_GE(v.error_estimate, 1.5 * actual);
    // A two-sided chart at -mu is the mirror image of the one at mu: the
    // sides swap, and with them their values and their rounding floors.
    for (double k : {0.0, 0.5})
        for (double mean : {0.3, 1.0, 2.5}) {
            const Scheme two{Sides::two, k, 6};
            const ArlValue up = arl(two, mean), down = arl(two, -mean);
            EXPECT_EQ(up.arl, down.arl) << "k " << k << " mean " << mean;
            EXPECT_EQ(up.error_estimate, down.error_estimate) << "k " << k << " mean " << mean;
        }
}

TEST(DesignerArl, ScreeningValuesMeetTheirBound) {
    // The resolution that designs scan their curves with: within 1e-7 of a
    // far finer grid (ARL < 1e7), from the zero state, at small and large h
    // and drifts of both signs, where its narrower kernel band matters most.
    double worst = 0;
    for (Sides sides : {Sides::one, Sides::two})
        for (double h : {3.0, 20.0, 80.0, 200.0})
            for (double k : {-0.5, 0.0, 0.5, 1.0})
                for (double mean : {-0.5, 0.0, 0.5, 1.5}) {
                    const Scheme s{sides, k, h};
                    if (sides == Sides::two && k < 0) continue;  // the joint chain: designer_joint_test
                    const double reference = mobrelva_designer::scheme_arl(s, mean, 0, Resolution::reference);
                    if (!(reference < 1e7)) continue;
                    const double screening = mobrelva_designer::scheme_arl(s, mean, 0, Resolution::screening);
                    worst = std::max(worst, std::fabs(screening / reference - 1));
                }
    std::printf("screening: worst relative error %.2e\n", worst);
    EXPECT_LE(worst, 1e-7);
}

TEST(DesignerArl, HugeRunLengthsStayFiniteOrInfiniteWithoutFloatingPointFaults) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const ArlValue huge = arl({Sides::one, 0.5, 60}, 0);       // about 1e23
    const ArlValue beyond = arl({Sides::one, 3.0, 200}, 0);    // beyond the double range
    const ArlValue tiny_h = arl({Sides::two, -1e150, 1e-300}, 1e150);
    const ArlValue far = arl({Sides::one, 0.0, 1000}, 1e150);
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(std::isfinite(huge.arl) && huge.arl > 1e20);
    EXPECT_LE(huge.error_estimate, 1e-9 * huge.arl);
    EXPECT_EQ(beyond.arl, std::numeric_limits<double>::infinity());
    EXPECT_EQ(tiny_h.arl, 1.0);
    EXPECT_EQ(far.arl, 1.0);
}

TEST(DesignerArl, InvalidArgumentsThrow) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<std::function<void()>> calls = {
        [&] { arl({Sides::one, 0.5, -1}, 0); },      [&] { arl({Sides::one, 0.5, nan}, 0); },
        [&] { arl({Sides::one, 0.5, 1001}, 0); },    [&] { arl({Sides::one, inf, 4}, 0); },
        [&] { arl({Sides::one, 0.5, 4}, nan); },     [&] { arl({Sides::one, 0.5, 4}, 1e200); },
        [&] { arl({Sides::one, 0.5, 4}, 0, 4); },    [&] { arl({Sides::one, 0.5, 4}, 0, -0.5); },
        [&] { arl({Sides::two, 0.5, 0}, 0, 0.1); },  [&] { arl({static_cast<Sides>(7), 0.5, 4}, 0); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), mobrelva_designer::ArgumentError) << "call " << i;
}

}  // namespace
