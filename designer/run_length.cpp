// ARLs of schemes, and their error estimates.
//
// Two-sided combination: with the sides independent apart from a signal of
// one ending both (Lucas and Crosier 1982, appendix), the upper side alone
// from s runs E[T] + P(lower first) L+(0), and likewise the lower, so
//   L(s) = (L+(s) L-(0) + L-(s) L+(0) - L+(0) L-(0)) / (L+(0) + L-(0)),
// which is 1/L = 1/L+ + 1/L- for s = 0.  It is evaluated as
//   (r+ + r- - 1) / (1/L+(0) + 1/L-(0)),   r = L(s) / L(0) in (0, 1],
// which neither overflows nor loses the zero-state case to rounding.
//
// Error estimate: the scheme's ARL on the accurate grids against the same
// on the check grids, whose error is at most a thirtieth of the accurate
// one (grid.cpp); |L_accurate - L_check| then matches the error of
// L_accurate to within a few percent, and twice it is reported, plus the
// rounding floor of side_arl.h where both grids have converged.  Comparing
// the combined values keeps the correlation between L(s) and L(0) of one
// solve, which a propagation of separate errors would lose.
#include "designer/run_length.h"
#include "designer/difference_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "designer/arguments.h"
#include "designer/same_bits.h"
#include "designer/scheme_arl.h"
#include "designer/side_arl.h"

namespace mobrelva_designer {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

struct Combined {
    double arl;
    double rounding;  // absolute rounding of the combination
};

Combined combine(double a, double b, double a0, double b0) {
    // A side that never signals leaves the other alone.
    if (a0 == infinity) return {b, 0};
    if (b0 == infinity) return {a, 0};
    const double ra = a / a0, rb = b / b0;
    const double rate = 1.0 / a0 + 1.0 / b0;
    // The formula assumes that one side's signal finds the other at 0; it
    // stays above 1 (the least possible run) in every case the tests scan,
    // and is held there otherwise.
    const double value = std::max(1.0, ((ra + rb) - 1.0) / rate);
    return {value, 4.0 * std::numeric_limits<double>::epsilon() * (ra + rb + 1.0) / rate};
}

Combined scheme_value(const Scheme& scheme, double mean, double start, Resolution resolution) {
    const double upper_drift = mean - scheme.k, lower_drift = -(mean + scheme.k);
    const SideArls upper = side_arls(upper_drift, scheme.h, start, resolution);
    if (scheme.sides == Sides::one) return {upper.at_start, 0};
    // At a mean of 0 (every in-control evaluation of a design at mu0 = 0)
    // the sides are mirror images with the same drift: one solve serves both.
    const SideArls lower =
        same_bits(upper_drift, lower_drift) ? upper : side_arls(lower_drift, scheme.h, start, resolution);
    return combine(upper.at_start, lower.at_start, upper.at_zero, lower.at_zero);
}

}  // namespace

double combine_sides(double upper_start, double lower_start, double upper_zero, double lower_zero) {
    return combine(upper_start, lower_start, upper_zero, lower_zero).arl;
}

double scheme_arl(const Scheme& scheme, double mean, double start, Resolution resolution) {
    return scheme_value(scheme, mean, start, resolution).arl;
}

ArlValue arl(const Scheme& scheme, double mean, double start) {
    const EngineCall call(TablePolicy::evaluation);
    require_scheme("arl", scheme);
    require_moderate("arl", "mean", mean);
    require_start("arl", start, scheme.h);
    const Combined accurate = scheme_value(scheme, mean, start, Resolution::accurate);
    const Combined check = scheme_value(scheme, mean, start, Resolution::check);
    if (!std::isfinite(accurate.arl) || !std::isfinite(check.arl)) return {accurate.arl, infinity};
    double rounding = side_rounding(mean - scheme.k, scheme.h, start);
    if (scheme.sides == Sides::two) rounding = std::max(rounding, side_rounding(-(mean + scheme.k), scheme.h, start));
    return {accurate.arl, 2.0 * std::fabs(accurate.arl - check.arl) + rounding * accurate.arl + accurate.rounding};
}

}  // namespace mobrelva_designer
