// The body of the elimination, shared by its SSE2 and AVX2 translation
// units; each instantiates it with its own tag, so the two are separate
// functions compiled for their own instruction sets.
//
// Method (Grassmann, Taksar and Heyman 1985): the pivot of column k is the
// signal probability of row k plus the sum of its off-diagonal entries, and
// row i takes f = a_ik / pivot times row k, so every update adds numbers of
// one sign.  The row's sum is taken by four partial sums (two lanes, two
// registers) in both forms: it lies on the path from one pivot to the next.
#pragma once

#include <algorithm>
#include <cstring>

#include "designer/numeric/elimination.h"

namespace mobrelva_designer {

template <class Tag>
struct EliminationLoop {
    typedef double Pair __attribute__((vector_size(16)));
    typedef double Quad __attribute__((vector_size(32)));

    static Pair load2(const double* p) {
        Pair v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // y[j] += a x[j] for j in [0, m): four lanes, then two, then one.
    static void add_scaled(double* __restrict y, const double* __restrict x, double a, int m) {
        const Quad a4 = {a, a, a, a};
        int j = 0;
        for (; j + 4 <= m; j += 4) {
            Quad yv, xv;
            std::memcpy(&yv, y + j, sizeof yv);
            std::memcpy(&xv, x + j, sizeof xv);
            yv = yv + a4 * xv;
            std::memcpy(y + j, &yv, sizeof yv);
        }
        for (; j < m; ++j) y[j] += a * x[j];
    }

    static void run(const EliminationView& v) {
        double* const a = v.a;
        double* const signal = v.signal;
        const int n = v.n;
        const std::size_t stride = v.stride;
        for (int k = 0; k < n; ++k) {
            const int jb = std::max(k + 1, v.lo[k]), je = v.hi[k], length = je - jb + 1;
            const double* rk = a + static_cast<std::size_t>(k) * stride;
            Pair s0 = {0, 0}, s1 = {0, 0};
            int j = jb;
            for (; j + 4 <= je + 1; j += 4) {
                s0 += load2(rk + j);
                s1 += load2(rk + j + 2);
            }
            for (; j + 2 <= je + 1; j += 2) s0 += load2(rk + j);
            const Pair s01 = s0 + s1;
            double diagonal = (signal[k] + rk[n]) + (s01[0] + s01[1]);
            if (j <= je) diagonal += rk[j];
            v.pivot[k] = diagonal;
            const double sk = signal[k], ak = rk[n], inverse = 1.0 / diagonal;
            // Node rows (k, end), then the atom's row n.
            const int end = std::max(v.row_end[k], k + 1);
            double* ri = a + static_cast<std::size_t>(k + 1) * stride;
            for (int i = k + 1; i <= n; ++i, ri += stride) {
                if (i == end) {
                    // Past the band's rows: the atom's row, which is dense.
                    i = n;
                    ri = a + static_cast<std::size_t>(n) * stride;
                } else if (i < n && v.hi[i] < k) {
                    continue;
                }
                const double f = ri[k] * inverse;
                ri[k] = f;
                if (f == 0) continue;
                add_scaled(ri + jb, rk + jb, f, length);
                ri[n] += f * ak;
                signal[i] += f * sk;
            }
        }
        v.pivot[n] = signal[n];
    }
};

}  // namespace mobrelva_designer
