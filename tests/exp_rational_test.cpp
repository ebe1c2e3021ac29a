// e^x by the rational approximation with fixed limits, against expl.
#include <bit>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "numeric/exp_rational.h"
#include "numeric/fp_control.h"
#include "tests/support/fp_environment.h"
#include "tests/support/worst_point.h"

namespace mobrelva {
namespace {

using testing::exit_code_for_fpe;
using testing::run_expecting_fpe;
using testing::WorstPoint;

constexpr double eps = DBL_EPSILON;
constexpr double inf = std::numeric_limits<double>::infinity();

// Largest argument whose e^x is finite: ln(DBL_MAX) = 709.782712893383973...
// (exp_overflow_limit lies 6e-12 above it).
constexpr double largest_finite = 709.78271289338;

// Relative error bound.  The reduction r = x - k ln 2 uses one rounded ln 2,
// 2.32e-17 below ln 2, and the rounded product k ln 2; the error of r, which
// is the relative error of e^x, adds to that of the rational form.
double bound(double x) {
    const double k = std::fabs(x) / 0.6931471805599453;
    const double product = std::fabs(x) + 1;  // about k ln 2
    return 1.5 * eps + k * 2.32e-17 + (std::nextafter(product, inf) - product) / 2;
}

class ExpRationalTest : public testing::FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        fp::set_module_mode();
    }
};
using ExpRationalDeathTest = testing::FpEnvironmentTest;

TEST_F(ExpRationalTest, IsExactlyOneForTinyArguments) {
    const double below = std::nextafter(2.710505e-20, 0.0);
    for (double x : {0.0, -0.0, std::numeric_limits<double>::denorm_min(), -DBL_MIN, 1e-300, below, -below})
        EXPECT_EQ(exp_rational(x), 1.0) << x;
}

TEST_F(ExpRationalTest, IsAccurateOverItsWholeRange) {
    WorstPoint worst("e^x against expl, relative");
    auto check = [&](double x) {
        const long double exact = expl(static_cast<long double>(x));
        worst.take(x, fabsl(exp_rational(x) - exact) / exact, bound(x));
    };
    for (double x = exp_underflow_limit; x <= largest_finite; x += 0.00731) check(x);
    for (double x = -1; x <= 1; x += 1.0 / 65536 + 1e-10) check(x);  // the reduced range and its neighbours
    check(exp_underflow_limit);
    check(largest_finite);
    worst.print();
    EXPECT_TRUE(worst.within_bounds());
}

TEST_F(ExpRationalTest, UnderflowLimitSeparatesNormalResultsFromPlusZero) {
    const double smallest = exp_rational(-708.3964185);
    EXPECT_GE(smallest, DBL_MIN);
    for (double x : {-708.3964186, -709.0, -745.2, -1e300, -inf}) {
        const double r = exp_rational(x);
        EXPECT_EQ(std::bit_cast<uint64_t>(r), 0u) << x << " gives " << r;
    }
}

TEST_F(ExpRationalDeathTest, AboveTheOverflowLimitRaisesOverflow) {
    const double beyond[] = {std::nextafter(exp_overflow_limit, inf), 710.0, 1e300, inf};
    for (bool module_mode : {true, false}) {  // raised whatever the masks are
        for (double x : beyond) {
            EXPECT_EXIT(run_expecting_fpe([&] {
                            if (module_mode) fp::set_module_mode(); else fp::write_control(fp::control_all_masked);
                            volatile double r = exp_rational(x);
                            (void)r;
                        }),
                        ::testing::ExitedWithCode(exit_code_for_fpe(FPE_FLTOVF)), "")
                << "x = " << x << (module_mode ? " in the module's mode" : " with all exceptions masked");
        }
    }
}

TEST_F(ExpRationalDeathTest, BelowTheOverflowLimitOverflowsOnlyWhereEToTheXDoes) {
    // Up to ln(DBL_MAX) the result is finite and nothing traps ...
    EXPECT_EXIT(run_expecting_fpe([] {
                    fp::set_module_mode();
                    volatile double r = exp_rational(largest_finite);
                    if (!(r < inf)) _exit(1);
                }),
                ::testing::ExitedWithCode(0), "");
    // ... between it and the limit the scaling by 2^(k+1) overflows and traps.
    EXPECT_EXIT(run_expecting_fpe([] {
                    fp::set_module_mode();
                    volatile double r = exp_rational(exp_overflow_limit);
                    (void)r;
                }),
                ::testing::ExitedWithCode(exit_code_for_fpe(FPE_FLTOVF)), "");
}

}  // namespace
}  // namespace mobrelva
