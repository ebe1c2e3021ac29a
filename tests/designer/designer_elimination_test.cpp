// The AVX2 and SSE2 forms of the elimination give the same factors to the
// last bit, on full and banded systems of the sizes the grids use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "designer/numeric/instruction_set.h"
#include "designer/numeric/elimination.h"

namespace {

using mobrelva_designer::EliminationView;

struct System {
    int n;
    std::size_t stride;
    std::vector<double> a, signal, pivot;
    std::vector<int> lo, hi, row_end;

    // Random substochastic rows (node rows banded by `band`, the atom's row
    // and column dense), as the one-step kernels of a chart are.
    System(int n_, int band, unsigned seed) : n(n_), stride(n_ + 1) {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        a.assign(stride * stride, 0.0);
        signal.resize(n + 1);
        pivot.resize(n + 1);
        for (int i = 0; i < n; ++i) {
            lo.push_back(std::max(0, i - band));
            hi.push_back(std::min(n - 1, i + band));
            row_end.push_back(std::min(n, i + band + 1));
        }
        for (int i = 0; i <= n; ++i) {
            const int first = i < n ? lo[i] : 0, last = i < n ? hi[i] : n - 1;
            for (int j = first; j <= last; ++j) a[i * stride + j] = u(random) / (n + 1);
            a[i * stride + n] = u(random) / (n + 1);
            signal[i] = 1e-3 * u(random);
        }
    }
    EliminationView view() {
        return {a.data(), signal.data(), pivot.data(), lo.data(), hi.data(), row_end.data(), n, stride};
    }
};

bool same_bits(const std::vector<double>& x, const std::vector<double>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

TEST(DesignerElimination, BothFormsGiveTheSameBits) {
    if (!mobrelva_designer::has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
    for (int n : {1, 2, 3, 5, 8, 13, 42, 97})
        for (int band : {n, 3}) {
            System sse2(n, band, 7u * n + band), avx2(n, band, 7u * n + band);
            mobrelva_designer::eliminate_sse2(sse2.view());
            mobrelva_designer::eliminate_avx2(avx2.view());
            EXPECT_TRUE(same_bits(sse2.a, avx2.a)) << "n " << n << ", band " << band;
            EXPECT_TRUE(same_bits(sse2.pivot, avx2.pivot)) << "n " << n << ", band " << band;
            EXPECT_TRUE(same_bits(sse2.signal, avx2.signal)) << "n " << n << ", band " << band;
            // A factorisation that changed nothing would pass the above.
            EXPECT_GT(sse2.pivot[0], 0.0);
            EXPECT_NE(sse2.pivot[n], System(n, band, 7u * n + band).signal[n]);
        }
}

}  // namespace
