// Rows of the Gaussian kernel, two lanes at a time.
//
// Method: exp(t) for t = -z^2/2 in [-703.2, 0] as 2^n e^r: n = round(t / ln 2)
// by adding and subtracting 1.5 * 2^52 (round to nearest), r = t - n ln2_hi
// - n ln2_lo with the split of fdlibm (n ln2_hi is exact for |n| < 2^11),
// |r| <= ln(2)/2, e^r by its Taylor polynomial of degree 13 in Estrin's
// form (pairs of terms combined by r^2, r^4, r^8: a chain of four
// multiply-adds instead of thirteen), and 2^n built in the exponent field.
// No branch, no table, no division: the loop runs on SSE2 lanes, two pairs
// at a time.
//
// Special cases: |z| > 37.5 gives 0 (the entry is below 1e-305 and would
// be subnormal), so n >= -1015 and 2^n is normal.
//
// Accuracy: within 3 ulp of exp(t) (the truncation of the series is below
// 4e-18 relative; the terms fall by a factor 3 or more, so their rounding
// adds at most 2 ulp), besides the rounding of z^2 / 2, which is the same as
// for the C library's exp (the tests check the kernel against std::exp).
#include "designer/gaussian_kernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "designer/two_lane.h"

namespace mobrelva_designer {

namespace {

constexpr double inv_sqrt_2pi = 0.398942280401432677939946059934;
constexpr double log2e = 1.44269504088896338700e+00;
constexpr double ln2_hi = 6.93147180369123816490e-01;
constexpr double ln2_lo = 1.90821492927058770002e-10;
constexpr double shifter = 6755399441055744.0;  // 1.5 * 2^52
constexpr double cutoff = 37.5;

// 1 / i! for i = 2, ..., 13.
constexpr double c2 = 1.0 / 2, c3 = 1.0 / 6, c4 = 1.0 / 24, c5 = 1.0 / 120, c6 = 1.0 / 720, c7 = 1.0 / 5040,
                 c8 = 1.0 / 40320, c9 = 1.0 / 362880, c10 = 1.0 / 3628800, c11 = 1.0 / 39916800,
                 c12 = 1.0 / 479001600, c13 = 1.0 / 6227020800;

inline Lanes splat(double x) { return Lanes{x, x}; }

// phi(z) scaled by w, both lanes; z outside the cutoff gives 0.
inline Lanes weighted_density(Lanes z, Lanes w) {
    const Lanes t = splat(-0.5) * (z * z);
    const Lanes inside = (z * z <= splat(cutoff * cutoff)) ? splat(1.0) : splat(0.0);
    const Lanes safe_t = t * inside;  // 0 where outside: keeps 2^n normal
    const Lanes shifted = safe_t * splat(log2e) + splat(shifter);
    const Lanes n = shifted - splat(shifter);
    const Lanes r = (safe_t - n * splat(ln2_hi)) - n * splat(ln2_lo);
    const Lanes r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const Lanes q0 = (splat(1.0) + r) + r2 * (splat(c2) + splat(c3) * r);
    const Lanes q1 = (splat(c4) + splat(c5) * r) + r2 * (splat(c6) + splat(c7) * r);
    const Lanes q2 = (splat(c8) + splat(c9) * r) + r2 * (splat(c10) + splat(c11) * r);
    const Lanes q3 = splat(c12) + splat(c13) * r;
    const Lanes p = (q0 + r4 * q1) + r8 * (q2 + r4 * q3);
    // 2^n: the low bits of `shifted` hold n; move n + 1023 into the exponent.
    IntLanes bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    IntLanes shifter_bits;
    const Lanes shifter_lanes = splat(shifter);
    std::memcpy(&shifter_bits, &shifter_lanes, sizeof shifter_bits);
    const IntLanes exponent = (bits - shifter_bits + 1023) << 52;
    Lanes scale;
    std::memcpy(&scale, &exponent, sizeof scale);
    return (p * scale) * (w * splat(inv_sqrt_2pi)) * inside;
}

}  // namespace

void gaussian_row(const double* nodes, const double* weights, int count, double centre, double* out) {
    int j = 0;
    const Lanes c = splat(centre);
    for (; j + 4 <= count; j += 4) {
        const Lanes a = weighted_density(load_lanes(nodes + j) - c, load_lanes(weights + j));
        const Lanes b = weighted_density(load_lanes(nodes + j + 2) - c, load_lanes(weights + j + 2));
        store_lanes(out + j, a);
        store_lanes(out + j + 2, b);
    }
    for (; j + 2 <= count; j += 2)
        store_lanes(out + j, weighted_density(load_lanes(nodes + j) - c, load_lanes(weights + j)));
    if (j < count) {
        const Lanes z = {nodes[j] - centre, 0.0}, w = {weights[j], 0.0};
        const Lanes v = weighted_density(z, w);
        out[j] = v[0];
    }
}

}  // namespace mobrelva_designer
