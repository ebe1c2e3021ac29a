// The standard normal distribution in double precision.
#pragma once

namespace mobrelva_designer {

// phi(z) = exp(-z^2 / 2) / sqrt(2 pi); exactly 0 for |z| > 40, where the
// true value is below 1e-347.
double normal_density(double z);

// Phi(x), accurate to a few units in the last place in both tails (through
// erfc, no 1 - x cancellation); exactly 0 for x < -40 and 1 for x > 40.
double normal_cdf(double x);

// Phi^{-1}(p) for 0 < p < 1.
double normal_quantile(double p);

}  // namespace mobrelva_designer
