// The body of gaussian_row, shared by its SSE2 and AVX2 translation units;
// each instantiates it with the vector of its registers, so the two are
// separate functions compiled for their own instruction sets.
//
// Method: exp(t) for t = -z^2/2 in [-703.2, 0] as 2^n e^r: n = round(t / ln 2)
// by adding and subtracting 1.5 * 2^52 (round to nearest), r = t - n ln2_hi
// - n ln2_lo with the split of fdlibm (n ln2_hi is exact for |n| < 2^11),
// |r| <= ln(2)/2, e^r by its Taylor polynomial of degree 13 in Estrin's
// form (pairs of terms combined by r^2, r^4, r^8: a chain of four
// multiply-adds instead of thirteen), and 2^n built in the exponent field.
// No branch, no table, no division.  Each lane does the same operations in
// the same order (no fused multiply-add in either form), so the two forms
// agree to the last bit.
//
// Special cases: |z| > 37.5 gives 0 (the entry is below 1e-305 and would
// be subnormal), so n >= -1015 and 2^n is normal.
//
// Accuracy: within 3 ulp of exp(t) (the truncation of the series is below
// 4e-18 relative; the terms fall by a factor 3 or more, so their rounding
// adds at most 2 ulp), besides the rounding of z^2 / 2, which is the same as
// for the C library's exp (the tests check the kernel against std::exp).
#pragma once

#include <cstring>

namespace mobrelva_designer {

// V: the vector of the form's registers, two lanes (SSE2) or four (AVX2).
template <class V>
struct GaussianLoop {
    typedef long long IntV __attribute__((vector_size(sizeof(V))));
    static constexpr int lanes = sizeof(V) / sizeof(double);

    static constexpr double inv_sqrt_2pi = 0.398942280401432677939946059934;
    static constexpr double log2e = 1.44269504088896338700e+00;
    static constexpr double ln2_hi = 6.93147180369123816490e-01;
    static constexpr double ln2_lo = 1.90821492927058770002e-10;
    static constexpr double shifter = 6755399441055744.0;  // 1.5 * 2^52
    static constexpr double cutoff = 37.5;

    static V load(const double* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // w phi(z) in every lane.  A scalar operand of a vector operation stands
    // for itself in every lane (GCC's vector extension).
    static V density(V z, V w) {
        // 1 / i! for i = 2, ..., 13.
        constexpr double c2 = 1.0 / 2, c3 = 1.0 / 6, c4 = 1.0 / 24, c5 = 1.0 / 120, c6 = 1.0 / 720,
                         c7 = 1.0 / 5040, c8 = 1.0 / 40320, c9 = 1.0 / 362880, c10 = 1.0 / 3628800,
                         c11 = 1.0 / 39916800, c12 = 1.0 / 479001600, c13 = 1.0 / 6227020800;
        const V zero = {}, one = zero + 1.0;
        const V t = -0.5 * (z * z);
        const V inside = (z * z <= cutoff * cutoff) ? one : zero;
        const V safe_t = t * inside;  // 0 where outside: keeps 2^n normal
        const V shifted = safe_t * log2e + shifter;
        const V n = shifted - shifter;
        const V r = (safe_t - n * ln2_hi) - n * ln2_lo;
        const V r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
        const V q0 = (1.0 + r) + r2 * (c2 + c3 * r);
        const V q1 = (c4 + c5 * r) + r2 * (c6 + c7 * r);
        const V q2 = (c8 + c9 * r) + r2 * (c10 + c11 * r);
        const V q3 = c12 + c13 * r;
        const V p = (q0 + r4 * q1) + r8 * (q2 + r4 * q3);
        // 2^n: the low bits of `shifted` hold n; move n + 1023 into the exponent.
        const V shifter_lanes = zero + shifter;
        IntV bits, shifter_bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        std::memcpy(&shifter_bits, &shifter_lanes, sizeof shifter_bits);
        const IntV exponent = (bits - shifter_bits + 1023) << 52;
        V scale;
        std::memcpy(&scale, &exponent, sizeof scale);
        return (p * scale) * (w * inv_sqrt_2pi) * inside;
    }

    // The factor that takes phi(fl(x - c)) to phi(x - c) of the exact
    // difference: with x - c = z + e (Knuth's sum) and z^2 = fl(z^2) + q
    // (Dekker's product), exp(-(q / 2 + z e)) = 1 - (q / 2 + z e) to within
    // the square of a few ulps.
    static V correction(V x, double c) {
        constexpr double splitter = 134217729.0;  // 2^27 + 1
        const V z = x - c, b = z - x;
        const V e = (x - (z - b)) + (-c - b);
        const V p = z * z;
        const V zc = splitter * z, zh = zc - (zc - z), zl = z - zh;
        const V q = ((zh * zh - p) + 2.0 * (zh * zl)) + zl * zl;
        return 1.0 - (0.5 * q + z * e);
    }

    template <bool exact>
    static V entry(const double* nodes, const double* weights, double centre) {
        const V x = load(nodes);
        const V value = density(x - centre, load(weights));
        if constexpr (exact) return value * correction(x, centre);
        return value;
    }

    // exact: phi of the exact differences x_j - c (correction above).
    static void run(const double* nodes, const double* weights, int count, double centre, double* out, bool exact) {
        if (exact)
            run_rows<true>(nodes, weights, count, centre, out);
        else
            run_rows<false>(nodes, weights, count, centre, out);
    }

    template <bool exact>
    static void run_rows(const double* nodes, const double* weights, int count, double centre, double* out) {
        int j = 0;
        // Two vectors at a time: two independent chains of the polynomial.
        for (; j + 2 * lanes <= count; j += 2 * lanes) {
            const V a = entry<exact>(nodes + j, weights + j, centre);
            const V b = entry<exact>(nodes + j + lanes, weights + j + lanes, centre);
            std::memcpy(out + j, &a, sizeof a);
            std::memcpy(out + j + lanes, &b, sizeof b);
        }
        for (; j + lanes <= count; j += lanes) {
            const V a = entry<exact>(nodes + j, weights + j, centre);
            std::memcpy(out + j, &a, sizeof a);
        }
        if (j == count) return;
        // The last entries, in lanes padded with z = 0, w = 0.
        double x[lanes], w[lanes], v[lanes];
        for (int i = 0; i < lanes; ++i) {
            x[i] = j + i < count ? nodes[j + i] : centre;
            w[i] = j + i < count ? weights[j + i] : 0.0;
        }
        const V a = entry<exact>(x, w, centre);
        std::memcpy(v, &a, sizeof a);
        for (int i = 0; j + i < count; ++i) out[j + i] = v[i];
    }
};

}  // namespace mobrelva_designer
