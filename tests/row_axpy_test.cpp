#include "numeric/row_axpy.h"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/dot_product.h"
#include "numeric/fp_control.h"
#include "tests/support/fp_environment.h"

namespace mobrelva {
namespace {

using testing::exit_code_for_fpe;
using testing::run_expecting_fpe;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<uint64_t> bits_of(const std::vector<double>& v) {
    std::vector<uint64_t> bits(v.size());
    std::memcpy(bits.data(), v.data(), sizeof(double) * v.size());
    return bits;
}

class RowAxpyTest : public testing::FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        fp::set_module_mode();
    }
};

// --- Results ---------------------------------------------------------------

// Operands are small dyadic numbers, so every product and sum is exact and
// the expected values do not depend on how the BLAS evaluates them (a fused
// multiply-add gives the same result).
struct axpy_case {
    std::string name;
    std::vector<double> y;
    std::vector<double> x;
    double alpha;
    std::vector<double> expected;
};

std::vector<axpy_case> axpy_cases() {
    std::vector<axpy_case> cases = {
        {"count 1", {1}, {2}, -0.5, {0}},
        {"count 2", {1, -3}, {2, 4}, 1.5, {4, 3}},
        {"count 3", {1, 2, 3}, {1, 1, 1}, -1, {0, 1, 2}},
        {"count 5", {0.5, 1, -1, 8, 0}, {2, -2, 0.25, 1, 3}, 0.75, {2, -0.5, -0.8125, 8.75, 2.25}},
    };
    // The elimination's longest update at order 24.
    axpy_case long_case{"count 23", {}, {}, -0.125, {}};
    for (int i = 0; i < 23; ++i) {
        long_case.y.push_back(i);
        long_case.x.push_back(8 * (i % 5) - 16);
        long_case.expected.push_back(i - (i % 5) + 2);
    }
    cases.push_back(long_case);
    return cases;
}

TEST_F(RowAxpyTest, InPlaceAndSeparateOutputGiveTheUpdate) {
    for (const auto& c : axpy_cases()) {
        SCOPED_TRACE(c.name);
        const int32_t count = static_cast<int32_t>(c.y.size());

        std::vector<double> y = c.y;
        row_axpy(y.data(), y.data(), c.x.data(), count, c.alpha);
        EXPECT_EQ(y, c.expected) << "in place";

        std::vector<double> y_in = c.y, y_out(count, -99.0);
        row_axpy(y_out.data(), y_in.data(), c.x.data(), count, c.alpha);
        EXPECT_EQ(y_out, c.expected) << "separate output";
        EXPECT_EQ(y_in, c.y) << "input changed";
    }
}

TEST_F(RowAxpyTest, NonPositiveCountTouchesNothing) {
    const std::vector<double> y0 = {1, 2, 3}, x = {1, 1, 1};
    for (int32_t count : {0, -1, -5}) {
        SCOPED_TRACE(count);
        std::vector<double> y = y0, out(3, -99.0);
        row_axpy(y.data(), y.data(), x.data(), count, 2.0);
        EXPECT_EQ(y, y0);
        row_axpy(out.data(), y.data(), x.data(), count, 2.0);
        EXPECT_EQ(out, std::vector<double>(3, -99.0));
    }
}

TEST_F(RowAxpyTest, ZeroAlphaChangesNothingBitForBit) {
    // Computed, (-0) * x + y would turn y = -0 into +0 for x < 0 and give NaN
    // for infinite x; a zero multiplier must leave the row exactly as it is.
    // y carries a NaN with a payload, which arithmetic would quieten or lose.
    uint64_t payload_bits = 0x7FF4000000000123ULL;
    double payload;
    std::memcpy(&payload, &payload_bits, sizeof payload);
    const std::vector<double> y0 = {-0.0, 1.0, -0.0, payload, 5.0, -0.0};
    const std::vector<double> x = {-1.0, inf, -2.0, 1.0, nan, -3.0};
    for (double alpha : {-0.0, 0.0}) {
        for (int32_t count = 1; count <= 6; ++count) {
            SCOPED_TRACE(::testing::Message() << "alpha " << alpha << " count " << count);
            std::vector<double> y = y0;
            row_axpy(y.data(), y.data(), x.data(), count, alpha);
            EXPECT_EQ(bits_of(y), bits_of(y0)) << "in place";

            // Separate output: a copy of y_in.
            std::vector<double> out(6, 4.0);
            row_axpy(out.data(), y0.data(), x.data(), count, alpha);
            std::vector<double> expected = y0;
            for (int32_t i = count; i < 6; ++i) expected[i] = 4.0;
            EXPECT_EQ(bits_of(out), bits_of(expected)) << "separate output";
        }
    }
}

// --- Floating-point mode and faults ------------------------------------------

TEST_F(RowAxpyTest, CleanBlasUpdateLeavesTheModuleMode) {
    // Whatever the control was before, the BLAS call runs from 0x1F80 and the
    // module's masks are set afterwards; an exact update adds no flags, an
    // inexact one leaves the inexact flag standing.
    const uint32_t start_controls[] = {
        fp::module_masks,                           // the module's mode
        fp::control_all_masked | fp::all_flags,     // host mode, stale flags
        0x1F80 | 0x6000 | 0x8000 | 0x0040,          // round toward zero, FTZ, DAZ
        0x0000,                                     // everything unmasked
    };
    for (uint32_t start : start_controls) {
        SCOPED_TRACE(::testing::Message() << std::hex << "start 0x" << start);
        std::vector<double> y = {1, 2, 3, 4}, x = {1, 1, 1, 1};
        fp::write_control(start);
        row_axpy(y.data(), y.data(), x.data(), 4, 0.5);
        const uint32_t exact = fp::read_control();
        EXPECT_EQ(exact, fp::module_masks);
        EXPECT_EQ(y, (std::vector<double>{1.5, 2.5, 3.5, 4.5}));

        fp::write_control(start);
        std::vector<double> z = {1, 1, 1};
        const std::vector<double> third = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
        row_axpy(z.data(), z.data(), third.data(), 3, 0.1);
        EXPECT_EQ(fp::read_control(), fp::module_masks | fp::flag_inexact);
    }
}

struct fault_case {
    std::string name;
    std::vector<double> y;
    std::vector<double> x;
    double alpha;
    int si_code;
};

using RowAxpyDeathTest = RowAxpyTest;

TEST_F(RowAxpyDeathTest, FaultsInTheBlasCallAreRaisedAfterIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<fault_case> cases = {
        {"overflow", {1e308, 0, 0}, {10, 1, 1}, 1e308, FPE_FLTOVF},
        // inf * 0 in the product.
        {"invalid", {1, 2, 3}, {0, 1, 1}, inf, FPE_FLTINV},
        // Element 0 overflows alone; element 1 overflows to -inf and then
        // meets +inf: invalid as well.  Overflow is raised first.
        {"overflow and invalid", {0, inf, 0}, {10, -10, 1}, 1e308, FPE_FLTOVF},
        // The fault comes only from the last element.
        {"overflow in the last of 23",
         std::vector<double>(22, 1.0),
         std::vector<double>(22, 1.0),
         1e300,
         FPE_FLTOVF},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        if (c.y.size() == 22) {
            c.y.push_back(1e300);
            c.x.push_back(1e300);
        }
        // The fault is raised whether or not the caller had the exceptions
        // masked: the BLAS call always runs masked and the check follows it.
        for (uint32_t start : {fp::module_mode_of(0x1F80), fp::control_all_masked}) {
            EXPECT_EXIT(run_expecting_fpe([&] {
                            std::vector<double> y = c.y;
                            fp::write_control(start);
                            row_axpy(y.data(), y.data(), c.x.data(), static_cast<int32_t>(y.size()), c.alpha);
                        }),
                        ::testing::ExitedWithCode(exit_code_for_fpe(c.si_code)), "");
        }
    }
}

TEST_F(RowAxpyDeathTest, ShortInPlaceUpdatesFaultInTheModuleMode) {
    // One or two elements are updated inline and trap at once in the module's
    // mode.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_expecting_fpe([] {
                    std::vector<double> y = {1e308, 0}, x = {10, 1};
                    fp::set_module_mode();
                    row_axpy(y.data(), y.data(), x.data(), 2, 1e308);
                }),
                ::testing::ExitedWithCode(exit_code_for_fpe(FPE_FLTOVF)), "");
}

// --- dot_product -------------------------------------------------------------

struct dot_case {
    std::string name;
    std::vector<double> p;
    std::vector<double> q;
    double expected;
};

TEST_F(RowAxpyTest, DotProductAddsProductsInPairs) {
    const double big = 9007199254740992.0;  // 2^53: big + 1 rounds to big (tie to even)
    const std::vector<dot_case> cases = {
        {"empty", {}, {}, 0.0},
        {"one", {3}, {-2}, -6.0},
        {"two", {1, 2}, {3, 4}, 11.0},
        // Products 2^53, 1, 1, -2^53.  Pairs: (2^53 + 1) -> 2^53, then
        // (1 - 2^53) exact, sum 1.  Left to right gives ((2^53 + 1) + 1) - 2^53
        // = 0; the exact value is 2.
        {"pairs before the sum", {big, 1, 1, -big}, {1, 1, 1, 1}, 1.0},
        // The same with the products split differently between p and q.
        {"pairs of products", {2, 0.5, 4, big / 4}, {big / 2, 2, 0.25, -4}, 1.0},
        // Products 2^53, 1, 1: the odd last product is added alone, after the
        // pair: (2^53 + 1) + 1 -> 2^53 (pairing it with the previous product
        // instead would give 2^53 + 2).
        {"odd last alone", {big, 1, 1}, {1, 1, 1}, big},
        // Products 2^53, 1, 1, 1, -2^53: pairs (2^53 + 1) -> 2^53 and
        // (1 + 1), sum 2^53 + 2, then - 2^53 alone: 2.  Left to right: 0;
        // the exact value is 3.
        {"five", {big, 1, 1, 1, -big}, {1, 1, 1, 1, 1}, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dot_product(c.p.data(), c.q.data(), static_cast<int64_t>(c.p.size())), c.expected);
    }
}

}  // namespace
}  // namespace mobrelva
