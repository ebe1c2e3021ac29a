// Method (Loader 2000).  With ln n! = (n + 1/2) ln n - n + ln sqrt(2 pi) +
// stirling_error(n), the Poisson and binomial probabilities read
//   P(x; m)       = exp(-stirling_error(x) - deviance_term(x, m)) / sqrt(2 pi x),
//   b(x; n, p, q) = exp(stirling_error(n) - stirling_error(x) - stirling_error(n - x)
//                       - deviance_term(x, n p) - deviance_term(n - x, n q))
//                   * sqrt(n / (2 pi x (n - x))),
// in which every term is small or positive, so the exponent carries an
// absolute error of a few ulps of its largest term and the probability the
// same relative error, however far in the tail.  stirling_error is a table
// at the half-integers up to 15 (40-digit values from mpmath's loggamma),
// the Stirling series beyond, and ln Gamma otherwise; deviance_term is the
// series (x - m) v + 2 x sum_(j>=1) v^(2j+1) / (2j+1), v = (x - m) / (x + m),
// where |v| < 1/2 (Loader takes 1/10; out to 1/2 the series still
// converges by a factor 4 a term and loses less than a bit to its signs,
// where x ln(x/m) and x - m would cancel to a third of their digits).
//
// Special cases: x = 0 and x = n of the binomial as q^n and p^n by pow or log1p;
// x = 0 of the Poisson as e^-m.
//
// Accuracy: relative error within (16 + 4 |ln P|) ulps for arguments up to
// 1e9 (the exponent's absolute error passes to P as a relative one); the
// tests check it against 50-digit products.
#include "designer/numeric/count_terms.h"

#include <array>
#include <cmath>
#include <numbers>

namespace mobrelva_designer {

namespace {

constexpr double ln_sqrt_2pi = 0.918938533204672741780329736406;

// stirling_error(i / 2) for i = 1 ... 30.
constexpr std::array<double, 30> stirling_halves = {
    0.153426409720027345291,  0.0810614667953272582197, 0.0548141210519176538961, 0.0413406959554092940938,
    0.0331628735199362874851, 0.0276779256849983391488, 0.0237461636562974959713, 0.0207906721037650931115,
    0.0184884505326731852308, 0.0166446911898211921632, 0.0151349732219173788735, 0.0138761288230707479987,
    0.0128104652429202269243, 0.0118967099458917700951, 0.0111045597582069173266, 0.0104112652619720964975,
    0.00979941612615880329839, 0.00925546218271273291773, 0.00876870013413938546296, 0.00833056343336287125647,
    0.00793411456431402054725, 0.00757367548795184079497, 0.00724455430132038317955, 0.00694284010720952986566,
    0.00666524703270768244236, 0.00640899418800420706844, 0.00617171226303945764753, 0.00595137011275884773562,
    0.00574621651301011568203, 0.00555473355196280137104};

// The Stirling series' coefficients B_2j / (2j (2j - 1)) in magnitude.
constexpr double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680, s4 = 1.0 / 1188;

}  // namespace

double stirling_error(double n) {
    if (n <= 15.0) {
        const double twice = n + n;
        if (twice == std::floor(twice) && twice >= 1) return stirling_halves[static_cast<int>(twice) - 1];
        return std::lgamma(n + 1.0) - (n + 0.5) * std::log(n) + n - ln_sqrt_2pi;
    }
    // The series' terms fall as 1/n^2; beyond 500 (80, 35) the omitted ones
    // are below an ulp.
    const double nn = n * n;
    if (n > 500) return (s0 - s1 / nn) / n;
    if (n > 80) return (s0 - (s1 - s2 / nn) / nn) / n;
    if (n > 35) return (s0 - (s1 - (s2 - s3 / nn) / nn) / nn) / n;
    return (s0 - (s1 - (s2 - (s3 - s4 / nn) / nn) / nn) / nn) / n;
}

double deviance_term(double x, double m) {
    if (std::fabs(x - m) < 0.5 * (x + m)) {
        const double v = (x - m) / (x + m);
        double sum = (x - m) * v;
        double term = 2 * x * v;
        const double v2 = v * v;
        for (int j = 1; j < 1000; ++j) {
            term *= v2;
            const double next = sum + term / (2 * j + 1);
            if (next == sum) return sum;
            sum = next;
        }
        return sum;
    }
    return x * std::log(x / m) + m - x;
}

double poisson_term(double x, double m) {
    if (x == 0) return std::exp(-m);
    return std::exp(-stirling_error(x) - deviance_term(x, m)) / std::sqrt(2 * std::numbers::pi * x);
}

double binomial_term(double x, double n, double p, double q) {
    // q^n and p^n by the C library's pow (within an ulp) from whichever of
    // p and q is below 1/2 and so carries its own digits, by log1p of the
    // other otherwise.
    if (x == 0) return q < 0.5 ? std::pow(q, n) : std::exp(n * std::log1p(-p));
    if (x == n) return p < 0.5 ? std::pow(p, n) : std::exp(n * std::log1p(-q));
    const double exponent = stirling_error(n) - stirling_error(x) - stirling_error(n - x) -
                            deviance_term(x, n * p) - deviance_term(n - x, n * q);
    return std::exp(exponent) * std::sqrt(n / (2 * std::numbers::pi * x * (n - x)));
}

}  // namespace mobrelva_designer
