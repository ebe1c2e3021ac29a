// The normal quantile against the distribution function in long double,
// over both tails down to 1e-300; the Gaussian kernel rows, alone and in
// the one-step kernel of a side, against long double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "designer/numeric/instruction_set.h"
#include "designer/kernel/gaussian_kernel.h"
#include "designer/numeric/normal.h"
#include "designer/chain/side_operator.h"

namespace {

using mobrelva_designer::normal_cdf;
using mobrelva_designer::normal_quantile;

TEST(DesignerNormal, QuantileInvertsTheDistributionFunctionInBothTails) {
    // The quantile x is measured by the tail probability it gives, in long
    // double: a relative change r of x moves the tail by about max(1, x^2) r,
    // so the tail's relative error divided by that is x's relative error.
    double worst = 0, worst_p = 0;
    for (int e = -300; e <= 0; ++e)
        for (double mantissa : {1.0, 2.5, 4.9}) {
            const double p = mantissa * std::pow(10.0, e);
            if (!(p < 0.5)) continue;
            for (double q : {p, 1.0 - p}) {
                const long double x = normal_quantile(q);
                const long double lower = 0.5L * std::erfc(-x / std::sqrt(2.0L));
                const long double tail = x < 0 ? lower : 1.0L - lower;
                const long double target = x < 0 ? q : 1.0L - q;
                const double error = static_cast<double>(std::fabs(tail / target - 1));
                const double in_x = error / std::max(1.0, static_cast<double>(x * x));
                if (in_x > worst) {
                    worst = in_x;
                    worst_p = q;
                }
            }
        }
    std::printf("normal_quantile: worst relative error of x %.2e at p = %.3g\n", worst, worst_p);
    EXPECT_LE(worst, 2e-15);
}

TEST(DesignerNormal, KernelRowsMatchTheDensityInLongDouble) {
    // w phi(x - c) from the two-lane exponential against expl of the same
    // rounded exponent, over the whole range it serves, odd count included.
    std::vector<double> nodes, weights;
    for (int i = 0; i <= 150001; ++i) {
        nodes.push_back(-37.5 + 75.0 * i / 150001);
        weights.push_back(0.5 + 0.25 * (i % 3));
    }
    std::vector<double> out(nodes.size());
    mobrelva_designer::gaussian_row(nodes.data(), weights.data(), static_cast<int>(nodes.size()), 0.0, out.data());
    double worst = 0, worst_z = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const double z = nodes[i];
        const long double exact = weights[i] * 0.398942280401432677939946059934L * std::exp(static_cast<long double>(-0.5 * (z * z)));
        const double ulps = static_cast<double>(std::fabs(out[i] - exact) / exact) / 2.220446049250313e-16;
        if (ulps > worst) {
            worst = ulps;
            worst_z = z;
        }
    }
    std::printf("gaussian_row: worst error %.2f ulp at z = %.4f\n", worst, worst_z);
    EXPECT_LE(worst, 4.0);
    const double beyond[] = {-40.0, 37.6, 50.0}, one[] = {1.0, 1.0, 1.0};
    double zero[3];
    mobrelva_designer::gaussian_row(beyond, one, 3, 0.0, zero);
    EXPECT_EQ(zero[0] + zero[1] + zero[2], 0.0);
}

TEST(DesignerNormal, KernelRowsAreTheSameBitsInBothForms) {
    // The AVX2 and SSE2 forms, of rounded and of exact differences, on every
    // count from 0 to 9 (full vectors and the padded tail), centres that put z on both sides of the cutoff,
    // subnormal-edge and zero weights, and z = 0 exactly.
    if (!mobrelva_designer::has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
    const std::vector<double> nodes = {0.0, 1e-300, 0.5, 1.25, 3.0, 8.5, 17.0, 37.49999, 37.5, 37.50001, 2.0, 40.0};
    const std::vector<double> weights = {1.0, 0.125, 0.0, 3.5e-1, 1e-300, 2.0, 0.75, 1.0, 1.0, 1.0, 5e-324, 1.0};
    for (bool exact : {false, true})
        for (double centre : {0.0, 0.3, -1.75, 20.0, 37.5, -2.5e-8})
            for (int count = 0; count <= 9; ++count)
                for (int first = 0; first + count <= static_cast<int>(nodes.size()); first += 3) {
                    std::vector<double> sse2(10, -1.0), avx2(10, -1.0);
                    mobrelva_designer::gaussian_row_sse2(nodes.data() + first, weights.data() + first, count, centre,
                                                         sse2.data(), exact);
                    mobrelva_designer::gaussian_row_avx2(nodes.data() + first, weights.data() + first, count, centre,
                                                         avx2.data(), exact);
                    EXPECT_EQ(std::memcmp(sse2.data(), avx2.data(), sse2.size() * sizeof(double)), 0)
                        << "exact " << exact << " centre " << centre << " count " << count << " first " << first;
                    EXPECT_EQ(sse2[count], -1.0) << "nothing written beyond the row";
                }
}

TEST(DesignerNormal, SideKernelsMatchTheDensityInLongDouble) {
    // w_j phi(x_j - x_i - d) of a side's kernel, built twice on one grid (a
    // grid met again takes its entries from the table phi(x_j - x_i) times
    // e^{d x_j} e^{-d x_i - d^2/2}), against long double.  Both carry the
    // rounding of their arguments, about |z| (h + |d|) ulps for z = x_j -
    // x_i - d; the error is measured in units of 1 + that allowance.  The
    // drifts cross the limits where the factored form gives way to direct
    // entries (|d| + band > 37.5, |d| h + d^2/2 > 690).
    const long double inv_sqrt_2pi = 0.398942280401432677939946059934L;
    double worst = 0, worst_h = 0, worst_d = 0;
    for (double h : {3.7, 19.3, 57.1, 150.3})
        for (double d : {-3.0, -0.7, 0.0, 0.4, 2.5, 4.6, 9.0, 26.0, 27.5}) {
            const mobrelva_designer::Grid grid =
                mobrelva_designer::make_panel_grid(h, static_cast<int>(std::ceil(h / 20)), 23);
            const int n = static_cast<int>(grid.nodes.size());
            for (int pass = 0; pass < 2; ++pass) {
                const mobrelva_designer::SideOperator op(grid, d);
                const std::vector<double> k = op.dense_kernel();
                for (int i = 0; i <= n; ++i) {
                    const long double x = i < n ? grid.nodes[i] : 0.0;
                    for (int j = 0; j < n; ++j) {
                        if (i == j) continue;  // the diagonal closes the row sum
                        const double entry = k[static_cast<std::size_t>(i) * (n + 1) + j];
                        const long double z = grid.nodes[j] - x - d;
                        const long double exact = grid.weights[j] * inv_sqrt_2pi * std::exp(-0.5L * z * z);
                        if (entry == 0 && std::fabs(z) > 9.9L) continue;  // beyond the band (half-width >= 10)
                        const double units = static_cast<double>(std::fabs(entry - exact) / exact) /
                                             2.220446049250313e-16 /
                                             (1.0 + static_cast<double>(std::fabs(z)) * (h + std::fabs(d)));
                        if (units > worst) {
                            worst = units;
                            worst_h = h;
                            worst_d = d;
                        }
                    }
                }
            }
        }
    std::printf("side kernels: worst error %.2f units of 1 + |z| (h + |d|) ulp at h %g d %g\n", worst, worst_h, worst_d);
    EXPECT_LE(worst, 4.0);
}

TEST(DesignerNormal, FarTailsAreExactZerosAndOnes) {
    EXPECT_EQ(normal_cdf(-41), 0.0);
    EXPECT_EQ(normal_cdf(41), 1.0);
    EXPECT_EQ(mobrelva_designer::normal_density(1e200), 0.0);
    EXPECT_GT(normal_cdf(-37.5), 0.0);
}

}  // namespace
