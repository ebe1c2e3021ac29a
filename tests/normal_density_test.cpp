// The two-lane kernel density against the scalar form, bit for bit.
#include "runlength/normal_density.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "numeric/fp_control.h"
#include "tests/support/fp_environment.h"

namespace {

using DensityTest = mobrelva::testing::FpEnvironmentTest;

TEST_F(DensityTest, TwoLaneFormEqualsTheScalarFormBitForBit) {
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

    std::vector<double> batch(z.size());
    mobrelva::guarded_density(z.data(), batch.data(), static_cast<int>(z.size()));
    for (std::size_t i = 0; i < z.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(batch[i]), std::bit_cast<uint64_t>(mobrelva::guarded_density(z[i])))
            << "z = " << z[i];
    }
}

}  // namespace
