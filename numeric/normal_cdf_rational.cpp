// Phi(x) = erfc(-x/sqrt(2)) / 2 by W. J. Cody's rational Chebyshev
// approximations to erf and erfc (Cody 1969; the coefficients of his routine
// CALERF) on three intervals of a = |x|/sqrt(2):
//   a <= 0.46875       erf(y)  = y A(a^2) / B(a^2)
//   0.46875 < a <= 4   erfc(a) = e^(-a^2) C(a) / D(a)
//   a > 4              erfc(a) = (e^(-a^2) / a) (1/sqrt(pi) - r P(r) / Q(r)), r = 1/a^2
// Every polynomial is evaluated by Horner's rule from its leading coefficient
// down; the denominators are monic.
//
// Accuracy: for x >= -0.663 (a <= 0.46875 and the upper side) within
// 2.5e-16 absolute; below, within 1e-14 + 1.5 x^2 eps relative (eps =
// 2^-52), down to where Phi leaves the normal range (then +0 or a normal
// number), against erfcl.  The x^2 term is the rounding of a^2, which
// e^(-a^2) turns into a relative error of the order of a^2 eps.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "numeric/exp_rational.h"
#include "numeric/normal_cdf.h"
#include "numeric/nan_bits.h"
#include "numeric/scale_by_pow2.h"

namespace mobrelva {

namespace {

constexpr std::array<double, 5> erf_a = {0.185777706184603153, 3.1611237438705656, 113.864154151050156, 377.485237685302021,
                                         3209.37758913846947};
constexpr std::array<double, 5> erf_b = {1.0, 23.6012909523441209, 244.024637934444173, 1282.61652607737228,
                                         2844.23683343917062};

constexpr std::array<double, 9> erfc_c = {2.15311535474403846e-8, 0.564188496988670089, 8.88314979438837594,
                                          66.1191906371416295,    298.635138197400131,  881.95222124176909,
                                          1712.04761263407058,    2051.07837782607147,  1230.33935479799725};
constexpr std::array<double, 9> erfc_d = {1.0,                 15.7449261107098347, 117.693950891312499,
                                          537.181101862009858, 1621.38957456669019, 3290.79923573345963,
                                          4362.61909014324716, 3439.36767414372164, 1230.33935480374942};

constexpr std::array<double, 6> erfc_p = {0.0163153871373020978, 0.305326634961232344,  0.360344899949804439,
                                          0.125781726111229246,  0.0160837851487422766, 6.58749161529837803e-4};
constexpr std::array<double, 6> erfc_q = {1.0, 2.56852019228982242, 1.87295284992346047, 0.527905102951428412,
                                          0.0605183413124413191, 0.00233520497626869185};

constexpr double one_over_sqrt2 = 0.7071067811865476;
constexpr double one_over_sqrt_pi = 0.5641895835477563;

template <std::size_t n>
double horner(const std::array<double, n>& coefficients, double x) {
    double sum = coefficients[0];
    for (std::size_t i = 1; i < n; ++i) sum = sum * x + coefficients[i];
    return sum;
}

}  // namespace

double normal_cdf_rational(double x) {
    if (is_nan_bits(x)) return quiet_nan_of(x);

    const double y = x * one_over_sqrt2;
    const double a = std::fabs(y);

    if (a <= 0.46875) {
        // Phi = (1 + erf(y)) / 2; for y <= 0, 1 + erf(y) is the same value as 1 - erf(a).
        const double s = a > 4.2e-16 ? a * a : 0.0;
        const double erf_y = y * horner(erf_a, s) / horner(erf_b, s);
        return scale_by_pow2(1.0 + erf_y, -1);
    }

    double erfc_a;
    if (a <= 4.0) {
        erfc_a = exp_rational(-(a * a)) * horner(erfc_c, a) / horner(erfc_d, a);
    } else if (a > 1003.7843389117924 || -(a * a) < exp_underflow_limit) {
        erfc_a = 0.0;
    } else {
        const double r = 1.0 / (a * a);
        erfc_a = (exp_rational(-(a * a)) / a) * (one_over_sqrt_pi - r * horner(erfc_p, r) / horner(erfc_q, r));
    }
    return x > 0 ? scale_by_pow2((1.0 - erfc_a) + 1.0, -1) : scale_by_pow2(erfc_a, -1);
}

}  // namespace mobrelva
