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

// e^x by a rational approximation with fixed limits: the floating-point
// overflow exception above exp_overflow_limit, +0 below exp_underflow_limit,
// exactly 1 for |x| < 2.710505e-20; NaN gives NaN.
//
// Argument reduction to r = x - k ln 2, |r| <= ln 2 / 2 (ln 2 in one
// constant), the rational form e^r / 2 = 1/2 + p / (q - p) with p odd and q
// even in r, and the result scaled by 2^(k+1) on the exponent field.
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
    if (std::fabs(x) < 2.710505e-20) return 1.0;

    int32_t k = static_cast<int32_t>(std::fabs(x) * 1.4426950408889634 + 0.5);
    if (x < 0) k = -k;
    const double r = x + k * (-0.6931471805599453);
    const double z = r * r;
    const double p = r * (0.25 + z * (0.006943600015117929 + z * 1.6520330026827912e-05));
    const double q = 0.5 + z * (0.05555386669690012 + z * 0.0004958628849054413);
    return scale_by_pow2(0.5 + p / (q - p), k + 1);
}

}  // namespace mobrelva
