// v * 2^n on the exponent field.
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "numeric/fp_control.h"
#include "numeric/scale_by_pow2.h"
#include "tests/support/fp_environment.h"

namespace mobrelva {
namespace {

using testing::exit_code_for_fpe;
using testing::run_expecting_fpe;

// As a sum with the exponent field of 1.0, which is 1023, int32_max would overflow 32-bit
// arithmetic.
constexpr int32_t int32_min = std::numeric_limits<int32_t>::min();
constexpr int32_t int32_max = std::numeric_limits<int32_t>::max();

struct Case {
    double v;
    int32_t n;
};

using ScaleByPow2Test = testing::FpEnvironmentTest;
using ScaleByPow2DeathTest = testing::FpEnvironmentTest;

TEST_F(ScaleByPow2Test, PlusZeroStaysPlusZeroForEveryExponent) {
    fp::set_module_mode();  // a large n must not reach the overflow path
    // The bits are compared because -0.0 == +0.0 would let a wrong sign through.
    for (int32_t n : {int32_min, -1075, -1, 0, 1, 2047, 5000, int32_max})
        EXPECT_EQ(std::bit_cast<uint64_t>(scale_by_pow2(+0.0, n)), 0u) << "n = " << n;
}

TEST_F(ScaleByPow2Test, IsExactWhenResultIsNormal) {
    // The extremes cross the whole normal range: DBL_MIN has exponent field 1, and 1 + 2045 = 2046
    // is the largest finite field; DBL_MAX goes the other way, 2046 - 2045 = 1.
    const Case cases[] = {{1.0, 0},          {1.5, 10},       {0.75, -1},     {-3.0, 5},      {1.0, 1023},
                          {1.0, -1022},      {DBL_MIN, 2045}, {DBL_MAX, -2045}, {-DBL_MAX, -1}, {769.0, -7},
                          {0.1234567, -900}, {6.0, 6}};
    for (const Case& c : cases) EXPECT_EQ(scale_by_pow2(c.v, c.n), std::ldexp(c.v, c.n)) << c.v << " * 2^" << c.n;
}

TEST_F(ScaleByPow2Test, BelowTheNormalRangeGivesPlusZero) {
    // 2^-1023 would be representable as a subnormal, yet +0 is expected, for negative v too.
    // DBL_MAX with -2046 brings the field to exactly 0.
    const Case cases[] = {{1.0, -1023},   {-1.0, -1023},  {1.9999999, -1023}, {DBL_MIN, -1},
                          {-DBL_MIN, -1}, {DBL_MAX, -2046}, {1.0, int32_min},   {-5.0, -5000}};
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<uint64_t>(scale_by_pow2(c.v, c.n)), 0u) << c.v << " * 2^" << c.n;
    // A subnormal magnitude times 64 stays below 1: it truncates to row 0.
    EXPECT_EQ(static_cast<int>(scale_by_pow2(std::numeric_limits<double>::denorm_min(), 6)), 0);
    // The product is exactly 2^-1022 - 2^-1074, the largest subnormal.
    EXPECT_EQ(static_cast<int>(scale_by_pow2(DBL_MIN * (1 - DBL_EPSILON), 6)), 0);
}

TEST_F(ScaleByPow2Test, AboveTheRangeGivesPlusInfinityAndFlagsOverflow) {
    fp::write_control(fp::control_all_masked);
    // DBL_MIN with 2046 gives field 2047, the first beyond the finite ones. The infinity is
    // positive even for v = -1.0.
    const Case cases[] = {{1.0, 1024}, {-1.0, 1024}, {DBL_MAX, 1}, {DBL_MIN, 2046}, {1.0, int32_max}};
    for (const Case& c : cases) {
        // Exception flags are sticky, so without this a case could pass on the flag of the one
        // before.
        std::feclearexcept(FE_ALL_EXCEPT);
        const double r = scale_by_pow2(c.v, c.n);
        EXPECT_EQ(r, std::numeric_limits<double>::infinity()) << c.v << " * 2^" << c.n;
        EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW)) << c.v << " * 2^" << c.n;
    }
}

TEST_F(ScaleByPow2DeathTest, OverflowTrapsInTheModuleMode) {
    const Case cases[] = {{1.0, 1024}, {DBL_MAX, 1}};
    for (const Case& c : cases) {
        EXPECT_EXIT(run_expecting_fpe([&] {
                        fp::set_module_mode();
                        // The volatile store keeps the otherwise unused result from being
                        // optimised away together with the operation that must trap.
                        volatile double r = scale_by_pow2(c.v, c.n);
                        (void)r;
                    }),
                    ::testing::ExitedWithCode(exit_code_for_fpe(FPE_FLTOVF)), "")
            << c.v << " * 2^" << c.n;
    }
}

}  // namespace
}  // namespace mobrelva
