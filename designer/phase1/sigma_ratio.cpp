// The chi distribution of W = S / sigma on the Wilson-Hilferty scale.
//
// Method: nu W^2 is chi-square with nu degrees of freedom, so W has density
//   f(w) = 2 (nu/2)^(nu/2) / Gamma(nu/2) w^(nu-1) exp(-nu w^2 / 2),
// and u = W^(2/3) = (chi2 / nu)^(1/3) is nearly N(c, r^2) (Wilson and
// Hilferty 1931; Johnson, Kotz and Balakrishnan, Continuous Univariate
// Distributions 1, ch. 18).  In s = (u - c) / r the density
// f(w(s)) w'(s), w(s) = (c + r s)^(3/2), is close to the standard normal
// density and analytic, and Gauss-Legendre rules on an interval of s
// integrate smooth functions of W against it as they would against a
// normal law.  No distribution function is needed: the rules integrate the
// density itself, and the tests check that they sum to 1.
//
// Accuracy: the 48-point rule over [s_low, s_high] sums to 1 within 1e-13
// for every nu (the tails beyond |s| = 9 hold less than 1e-15); for small
// nu, where the range begins at W = 0, the density behaves as
// W^(nu - 1) there and the rule runs in r = sqrt(s - s_low).
#include "designer/phase1/sigma_ratio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "designer/numeric/legendre_rule.h"

namespace mobrelva_designer {

namespace {

constexpr double s_reach = 9.0;

// log f(w) = log_constant + (nu - 1) log w - (nu / 2)(w^2 - 1), with
// log_constant = log 2 + (nu/2) log(nu/2) - lgamma(nu/2) - nu/2.  For large
// nu the terms of order nu cancel, so with x = nu / 2 >= 30 it is taken
// from Stirling's series, log 2 + (log x - log 2 pi) / 2 - 1/(12 x) +
// 1/(360 x^3) - 1/(1260 x^5) + 1/(1680 x^7), whose truncation is below
// 1e-16 for x >= 30 (Abramowitz and Stegun 6.1.41).
double log_constant(double nu) {
    const double x = 0.5 * nu;
    if (x < 30) return std::log(2.0) + x * std::log(x) - std::lgamma(x) - x;
    const double y = 1.0 / (x * x);
    const double series = (1.0 / 12 - y * (1.0 / 360 - y * (1.0 / 1260 - y / 1680))) / x;
    return std::log(2.0) + 0.5 * (std::log(x) - std::log(2.0 * std::numbers::pi)) - series;
}

}  // namespace

SigmaRatio::SigmaRatio(double nu)
    : nu_(nu),
      c_(1.0 - 2.0 / (9.0 * nu)),
      r_(std::sqrt(2.0 / (9.0 * nu))),
      log_constant_(log_constant(nu)),
      s_low_(std::max(-s_reach, -c_ / r_)),
      s_high_(s_reach) {}

double SigmaRatio::w_at(double s) const {
    const double u = c_ + r_ * s;
    return u > 0 ? u * std::sqrt(u) : 0.0;
}

double SigmaRatio::density_ds(double s) const {
    const double u = c_ + r_ * s;
    if (!(u > 0)) return 0.0;
    // f(w) dw/ds with dw/ds = 1.5 r sqrt(u); log w = 1.5 log u and
    // w^2 - 1 = u^3 - 1 = (u - 1)(u^2 + u + 1), with u - 1 formed without
    // cancellation.
    const double u1 = r_ * s - 2.0 / (9.0 * nu_);
    const double log_f = log_constant_ + (nu_ - 1.0) * 1.5 * std::log1p(u1) - 0.5 * nu_ * (u1 * (u * u + u + 1.0));
    return std::exp(log_f) * 1.5 * r_ * std::sqrt(u);
}

std::vector<SigmaRatio::Node> SigmaRatio::rule(double a, double b, int order, bool root_at_a) const {
    const LegendreRule& g = legendre_rule(order);
    std::vector<Node> nodes;
    nodes.reserve(order);
    if (!(b > a)) return nodes;
    const double t_end = root_at_a ? std::sqrt(b - a) : b - a;
    for (int i = 0; i < order; ++i) {
        const double t = 0.5 * t_end * (g.nodes[i] + 1.0);
        const double dt = 0.5 * t_end * g.weights[i];
        const double s = root_at_a ? a + t * t : a + t;
        const double ds = root_at_a ? 2.0 * t * dt : dt;
        nodes.push_back({t, w_at(s), density_ds(s) * ds});
    }
    return nodes;
}

}  // namespace mobrelva_designer
