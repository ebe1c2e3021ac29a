#include "designer/joint/side_combination.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mobrelva_designer {

CombinedArl combine_sides(double a, double b, double a0, double b0) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // A side that never signals leaves the other alone.
    if (a0 == infinity) return {b, 0};
    if (b0 == infinity) return {a, 0};
    // As (r+ + r- - 1) / (1/L+(0) + 1/L-(0)), r = L(s) / L(0) in (0, 1],
    // which neither overflows nor loses the zero-state case to rounding.
    const double ra = a / a0, rb = b / b0;
    const double rate = 1.0 / a0 + 1.0 / b0;
    const double value = std::max(1.0, ((ra + rb) - 1.0) / rate);
    return {value, 4.0 * std::numeric_limits<double>::epsilon() * (ra + rb + 1.0) / rate};
}

bool combination_exact(const JointSides& s, double start_upper, double start_lower) {
    const double kappa = s.kappa();
    if (!(kappa >= std::fabs(s.h_upper - s.h_lower))) return false;
    if (start_upper > 0 && start_lower > 0) return start_upper + start_lower - kappa <= std::min(s.h_upper, s.h_lower);
    return true;
}

}  // namespace mobrelva_designer
