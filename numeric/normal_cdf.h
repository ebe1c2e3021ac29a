#pragma once

namespace mobrelva {

// The standard normal distribution function Phi(x) = P(Z <= x): a table of
// quartic pieces for |x| <= 6, normal_cdf_rational beyond.  NaN gives NaN.
double normal_cdf(double x);

// Phi(x) through erf/erfc by Cody's rational Chebyshev approximations
// (Cody 1969).  NaN gives NaN.
double normal_cdf_rational(double x);

}  // namespace mobrelva
