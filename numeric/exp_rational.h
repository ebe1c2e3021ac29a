#pragma once

namespace mobrelva {

// Upper and lower limits of exp_rational's argument.
inline constexpr double exp_overflow_limit = 709.78271289339;
inline constexpr double exp_underflow_limit = -708.3964185;

// e^x by a rational approximation with fixed limits: the floating-point
// overflow exception above exp_overflow_limit, +0 below exp_underflow_limit,
// exactly 1 for |x| < 2.710505e-20.
double exp_rational(double x);

}  // namespace mobrelva
