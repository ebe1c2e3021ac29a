// e^x by a rational approximation with fixed limits.
//
// Method: argument reduction to r = x - k ln 2 with k = round(x / ln 2), so
// |r| <= ln 2 / 2 (ln 2 in one constant, not split in two parts); the
// rational form e^r / 2 = 1/2 + p / (q - p) with p = r P(r^2) odd and
// q = Q(r^2) even in r; the result is scaled by 2^(k+1) on the exponent
// field (scale_by_pow2).  The kernel densities of runlength/normal_density
// carry out the same operations lane by lane, with these coefficients.
//
// Special cases: above exp_overflow_limit the floating-point overflow
// exception; below exp_underflow_limit +0 (never a subnormal result);
// exactly 1 for |x| < exp_exact_one_limit; NaN gives NaN.
//
// Accuracy: relative error within 1.5 eps + |k| 2.32e-17 + ulp(|x| + 1) / 2
// (eps = 2^-52) over the whole range, against expl: 5.9e-16 for |x| <= 1,
// 1.1e-14 for |x| <= 100, 8.1e-14 at the ends.  The rounded ln 2 lies
// 2.32e-17 below ln 2, and the rounding of k ln 2 adds half an ulp of about
// |x|: the error of r passes into e^x undamped, beside the 1.5 eps of the
// rational form and the final rounding.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/fp_control.h"
#include "numeric/nan_bits.h"
#include "numeric/scale_by_pow2.h"

namespace mobrelva {

// Upper and lower limits of exp_rational's argument.
inline constexpr double exp_overflow_limit = 709.78271289339;
inline constexpr double exp_underflow_limit = -708.3964185;
// Below this |x|, e^x rounds to 1.
inline constexpr double exp_exact_one_limit = 2.710505e-20;

// The reduction: k = trunc(|x| log2(e) + 1/2) with the sign of x, and
// r = x + k (-ln 2).
inline constexpr double exp_log2e = 1.4426950408889634;
inline constexpr double exp_minus_ln2 = -0.6931471805599453;

// e^r / 2 = 1/2 + p / (q - p) with z = r^2,
// p = r (p0 + z (p1 + z p2)) and q = q0 + z (q1 + z q2).
inline constexpr double exp_p0 = 0.25;
inline constexpr double exp_p1 = 0.006943600015117929;
inline constexpr double exp_p2 = 1.6520330026827912e-05;
inline constexpr double exp_q0 = 0.5;
inline constexpr double exp_q1 = 0.05555386669690012;
inline constexpr double exp_q2 = 0.0004958628849054413;

// Defined here so that the kernels inline it.
inline double exp_rational(double x) {
    if (is_nan_bits(x)) return quiet_nan_of(x);
    if (x > exp_overflow_limit) {
        // The floating-point overflow exception, raised whatever the current
        // masks are; should the host resume, the result is +inf.
        fp::raise_overflow();
        return scale_by_pow2(1.0, 1024);
    }
    if (x < exp_underflow_limit) return +0.0;
    if (std::fabs(x) < exp_exact_one_limit) return 1.0;

    int32_t k = static_cast<int32_t>(std::fabs(x) * exp_log2e + 0.5);
    if (x < 0) k = -k;
    const double r = x + k * exp_minus_ln2;
    const double z = r * r;
    const double p = r * (exp_p0 + z * (exp_p1 + z * exp_p2));
    const double q = exp_q0 + z * (exp_q1 + z * exp_q2);
    return scale_by_pow2(0.5 + p / (q - p), k + 1);
}

}  // namespace mobrelva
