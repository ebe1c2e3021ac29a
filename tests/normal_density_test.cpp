// The two- and four-lane kernel densities against the scalar form, bit for
// bit, and with the exception of the first faulting lane in the scalar order.
#include "runlength/normal_density.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "numeric/cpu_features.h"
#include "numeric/fp_control.h"
#include "tests/support/fp_environment.h"

namespace {

using DensityTest = mobrelva::testing::FpEnvironmentTest;

TEST_F(DensityTest, LaneFormsEqualTheScalarFormBitForBit) {
    mobrelva::fp::set_module_mode();
    std::vector<double> z;
    // The cut-off -z^2/2 = -708.3964185 lies at |z| = 37.6403...; the
    // exactness threshold 2.710505e-20 of exp_rational at |z| = 7.36e-10;
    // results below the normal range appear near the cut-off.
    const double cut = std::sqrt(2 * 708.3964185);
    for (double base : {0.0, 7.362749e-10, cut, 37.0, 1.0, 8.0}) {
        double v = base;
        for (int i = 0; i < 64; ++i) {
            z.push_back(v);
            z.push_back(-v);
            v = std::nextafter(v, 100.0);
        }
    }
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-45.0, 45.0), narrow(-1e-9, 1e-9);
    for (int i = 0; i < 200000; ++i) z.push_back(wide(rng));
    for (int i = 0; i < 1000; ++i) z.push_back(narrow(rng));
    z.push_back(1e150);
    z.push_back(-1e150);
    z.push_back(3.0);  // an odd count leaves one value to the scalar tail
    // Beyond |z| = 2^500 the four-lane form leaves the call to the two-lane
    // one.  Every count of these reaches each lane of the chunks and tails.
    const std::vector<double> edge = {1e150, -1e150, 0x1.fffffffffffffp499, -0x1.0p500, 3.0, -cut, 7.362749e-10, 1.0, 0.5};

    auto compare = [](const double* values, std::size_t count, bool avx2) {
        std::vector<double> batch(count);
        mobrelva::guarded_density(values, batch.data(), static_cast<int>(count), avx2);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(std::bit_cast<uint64_t>(batch[i]), std::bit_cast<uint64_t>(mobrelva::guarded_density(values[i])))
                << "z = " << values[i] << (avx2 ? ", four lanes" : ", two lanes") << ", count " << count;
        }
    };
    for (const bool avx2 : {false, true}) {
        if (avx2 && !mobrelva::cpu_has_avx2()) continue;
        compare(z.data(), z.size(), avx2);
        for (std::size_t count = 1; count <= edge.size(); ++count) compare(edge.data(), count, avx2);
    }
    if (!mobrelva::cpu_has_avx2()) GTEST_SKIP() << "no AVX2: the four-lane form was not compared";
}

// -(0.5 z) z overflows for |z| beyond about 1.9e154 and a NaN makes the
// cut-off comparison invalid; in one call the first of them in the order of
// the values decides the exception, as it does value by value.
TEST_F(DensityTest, FirstFaultingValueDecidesTheException) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> z;
        int si_code;
    };
    const Case cases[] = {
        {{nan, 1.0, 1e200, 1.0}, FPE_FLTINV},
        {{1.0, 1e200, nan, 1.0}, FPE_FLTOVF},
        {{1.0, 2.0, 3.0, 4.0, 1e200, 1.0, nan, 2.0}, FPE_FLTOVF},
        {{1.0, 2.0, 3.0, 4.0, nan, 1.0, 1e200, 2.0}, FPE_FLTINV},
    };
    for (const bool avx2 : {false, true}) {
        if (avx2 && !mobrelva::cpu_has_avx2()) continue;
        for (const Case& c : cases) {
            EXPECT_EXIT(mobrelva::testing::run_expecting_fpe([&] {
                            std::vector<double> out(c.z.size());
                            mobrelva::fp::set_module_mode();
                            mobrelva::guarded_density(c.z.data(), out.data(), static_cast<int>(c.z.size()), avx2);
                        }),
                        ::testing::ExitedWithCode(mobrelva::testing::exit_code_for_fpe(c.si_code)), "")
                << (avx2 ? "four lanes" : "two lanes") << ", first value " << c.z[0];
        }
    }
}

}  // namespace
