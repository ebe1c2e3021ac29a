// Phi(x) from the table of tail pieces and from Cody's rational forms,
// against erfcl in extended precision.  Every test runs in the module's
// floating-point mode, so an operation that traps there ends the test.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "numeric/fp_control.h"
#include "numeric/normal_cdf.h"
#include "numeric/normal_tail_table.h"
#include "tests/support/fp_environment.h"
#include "tests/support/worst_point.h"

namespace mobrelva {
namespace {

using testing::WorstPoint;

constexpr double eps = DBL_EPSILON;
constexpr double inf = std::numeric_limits<double>::infinity();

// Phi(x) = erfc(-x / sqrt 2) / 2; erfcl is good to 2e-19 relatively.
long double reference(double x) { return erfcl(-x * 0.70710678118654752440084436210484903928L) / 2; }

// Relative error bound in the lower tail beyond the table.  e^(-a^2) with
// a = |x|/sqrt 2 is formed from a^2 rounded to a double (and reduced by a
// rounded multiple of ln 2), so its relative error grows like a^2 eps.
double lower_tail_bound(double x) { return 1e-14 + 3 * (x * x / 2) * eps; }

// Row b's quartic at t, evaluated as the module evaluates it.
double piece(int b, double t) {
    const double* c = normal_tail_table[b];
    return c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * c[4])));
}

class NormalCdfTest : public testing::FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        fp::set_module_mode();
    }
};

TEST_F(NormalCdfTest, TableRangeIsWithin2e13Absolutely) {
    WorstPoint worst("table, |x| <= 6, absolute");
    auto check = [&](double x) { worst.take(x, fabsl(normal_cdf(x) - reference(x)), 2e-13L); };
    for (int i = -6 * 8192; i <= 6 * 8192; ++i) check(i / 8192.0 + 1.0e-7 * (i % 3));
    for (int b = 0; b <= 384; ++b) {  // both sides of every row boundary
        const double x = b / 64.0;
        for (double v : {x, std::nextafter(x, 0.0), std::nextafter(x, 7.0)})
            if (v <= 6) check(v), check(-v);
    }
    worst.print();
    EXPECT_TRUE(worst.within_bounds());
}

// Down to the end of Phi's normal range, Phi(-37.5194) = DBL_MIN (further
// down the result is +0 or normal: InfinitiesAndUnderflowGiveExactEnds).
TEST_F(NormalCdfTest, LowerTailBeyondSixHasSmallRelativeError) {
    WorstPoint worst("lower tail, -37.5186 <= x < -6, relative");
    for (double x = std::nextafter(-6.0, -7.0); x >= -37.5186; x -= 1.0 / 1024 + 1e-9) {
        const long double exact = reference(x);
        worst.take(x, fabsl(normal_cdf(x) - exact) / exact, lower_tail_bound(x));
    }
    worst.print();
    EXPECT_TRUE(worst.within_bounds());
}

TEST_F(NormalCdfTest, UpperSideBeyondSixIsWithinRoundingOfOne) {
    WorstPoint worst("upper side, 6 < x < 40, absolute");
    for (double x = std::nextafter(6.0, 7.0); x < 40; x += 1.0 / 1024 + 1e-9)
        worst.take(x, fabsl(normal_cdf(x) - reference(x)), 2.5e-16L);
    worst.print();
    EXPECT_TRUE(worst.within_bounds());
}

TEST_F(NormalCdfTest, BothZerosAndTinyArgumentsUseRowZeroAtItsEnd) {
    const double q = piece(0, 1.0 / 128);
    EXPECT_EQ(std::bit_cast<uint64_t>(normal_cdf(0.0)), std::bit_cast<uint64_t>(q));
    EXPECT_EQ(std::bit_cast<uint64_t>(normal_cdf(-0.0)), std::bit_cast<uint64_t>(q));
    // A subnormal argument truncates to row 0 as well.
    EXPECT_EQ(normal_cdf(-std::numeric_limits<double>::denorm_min()), q);
    EXPECT_EQ(normal_cdf(std::numeric_limits<double>::denorm_min()), 1.0 - q);
}

TEST_F(NormalCdfTest, SixUsesTheLastRowAndAnythingAboveGoesRational) {
    const double q = piece(384, 1.0 / 128);
    EXPECT_EQ(normal_cdf(-6.0), q);
    EXPECT_EQ(normal_cdf(6.0), 1.0 - q);
    for (double x : {std::nextafter(6.0, 7.0), 6.001, 7.5, 40.0, 1e300}) {
        EXPECT_EQ(normal_cdf(x), normal_cdf_rational(x)) << x;
        EXPECT_EQ(normal_cdf(-x), normal_cdf_rational(-x)) << -x;
    }
}

TEST_F(NormalCdfTest, InfinitiesAndUnderflowGiveExactEnds) {
    EXPECT_EQ(normal_cdf(inf), 1.0);
    const double at_minus_inf = normal_cdf(-inf);
    EXPECT_EQ(at_minus_inf, 0.0);
    EXPECT_FALSE(std::signbit(at_minus_inf));

    // Around the end of the normal range every result is +0 or normal.
    int zeros = 0, normals = 0;
    for (double x = -37.0; x > -39.0; x -= 1.0 / 4096) {
        const double p = normal_cdf(x);
        if (p == 0.0) {
            EXPECT_FALSE(std::signbit(p)) << x;
            ++zeros;
        } else {
            EXPECT_GE(p, DBL_MIN) << x;
            ++normals;
        }
    }
    EXPECT_GT(zeros, 0);
    EXPECT_GT(normals, 0);
    EXPECT_EQ(normal_cdf(-1e300), 0.0);
    EXPECT_FALSE(std::signbit(normal_cdf(-1e300)));
}

TEST_F(NormalCdfTest, NanGivesQuietNanWithoutTrapping) {
    const double nans[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::signaling_NaN(),
                           std::bit_cast<double>(0xFFF0000000000001ull)};
    for (double nan : nans) {
        for (double result : {normal_cdf(nan), normal_cdf_rational(nan)}) {
            EXPECT_TRUE(std::isnan(result));
            EXPECT_NE(std::bit_cast<uint64_t>(result) & 0x0008000000000000ull, 0u) << "not quiet";
        }
    }
}

// normal_cdf_rational is a complete Phi; each of Cody's intervals in
// a = |x|/sqrt 2 (up to 0.46875, up to 4, beyond) on both sides of 0.
TEST_F(NormalCdfTest, RationalFormIsAccurateOnAllThreeIntervals) {
    const double edge1 = 0.46875 * std::sqrt(2.0), edge2 = 4 * std::sqrt(2.0);
    struct Range {
        const char* name;
        double from, to;
        bool relative;  // lower side: relative error, else absolute
    };
    const Range ranges[] = {
        {"rational, first interval, absolute", -edge1, edge1, false},
        {"rational, second interval, upper side, absolute", edge1, edge2, false},
        {"rational, third interval, upper side, absolute", edge2, 40, false},
        {"rational, second interval, lower side, relative", -edge2, -edge1, true},
        {"rational, third interval, lower side, relative", -38, -edge2, true},
    };
    for (const Range& r : ranges) {
        WorstPoint worst(r.name);
        const int steps = 100000;
        for (int i = 0; i <= steps; ++i) {
            const double x = r.from + (r.to - r.from) * i / steps;
            const long double exact = reference(x);
            const double value = normal_cdf_rational(x);
            if (!r.relative)
                worst.take(x, fabsl(value - exact), 2.5e-16L);
            else if (exact >= DBL_MIN)  // below, the result is +0 or normal
                worst.take(x, fabsl(value - exact) / exact, lower_tail_bound(x));
        }
        worst.print();
        EXPECT_TRUE(worst.within_bounds()) << r.name;
    }
    // Around 0, including arguments below the 4.2e-16 cut.
    WorstPoint near_zero("rational, around 0, absolute");
    for (double x : {0.0, -0.0, 1e-300, -1e-300, 5e-16, -5e-16, 1e-10, -1e-10})
        near_zero.take(x, fabsl(normal_cdf_rational(x) - reference(x)), 1.2e-16L);
    near_zero.print();
    EXPECT_TRUE(near_zero.within_bounds());
    EXPECT_EQ(normal_cdf_rational(inf), 1.0);
    EXPECT_EQ(normal_cdf_rational(-inf), 0.0);
}

}  // namespace
}  // namespace mobrelva
