// Probabilities of the Poisson, binomial and negative binomial laws to a
// few ulps far into their tails, by Loader's saddle-point form (Loader 2000,
// "Fast and accurate computation of binomial probabilities").
#pragma once

namespace mobrelva_designer {

// The error of Stirling's formula: ln Gamma(n + 1) - ((n + 1/2) ln n - n +
// ln sqrt(2 pi)), for n > 0.
double stirling_error(double n);

// The deviance term x ln(x / m) + m - x >= 0, for x >= 0 and m > 0, without
// the cancellation of its terms where x is near m.
double deviance_term(double x, double m);

// m^x e^-m / x!, for x >= 0 (integer) and m > 0.
double poisson_term(double x, double m);

// Gamma(n + 1) / (Gamma(x + 1) Gamma(n - x + 1)) p^x q^(n - x) for real
// 0 <= x <= n, p in (0, 1) and q = 1 - p given separately (so that either
// keeps its digits where it is small).
double binomial_term(double x, double n, double p, double q);

}  // namespace mobrelva_designer
