// The distribution of W = S / sigma, the estimated standard deviation in
// units of the true one, and quadrature rules against it.
#pragma once

#include <vector>

namespace mobrelva_designer {

// W = sqrt(chi2_nu / nu) with nu degrees of freedom (nu >= 1).  Its rules
// run over the Wilson-Hilferty variable s = (W^(2/3) - c) / r, with
// c = 1 - 2 / (9 nu) and r = sqrt(2 / (9 nu)), in which W is close to
// standard normal for every nu (Wilson and Hilferty 1931), so that one rule
// serves every Phase I size.
class SigmaRatio {
public:
    explicit SigmaRatio(double nu);

    double nu() const { return nu_; }
    double w_at(double s) const;  // W at s; 0 at and below the s of W = 0
    // The range of s the rules cover: from W = 0 or s = -9, to s = 9.
    // Outside it lies a probability below 1e-15.
    double s_low() const { return s_low_; }
    double s_high() const { return s_high_; }

    struct Node {
        double t;       // the rule's variable: s, or r = sqrt(s - a)
        double w;       // W at the node
        double weight;  // its share of the probability
    };
    // The `order`-point Gauss-Legendre rule for E[g(W); s in [a, b]] against
    // the density of W (chi distribution, exact through lgamma).
    // root_at_a: in r = sqrt(s - a), s = a + r^2, for an integrand that
    // behaves as sqrt(s - a) near a (a root of the integrand's argument there).
    std::vector<Node> rule(double a, double b, int order, bool root_at_a = false) const;

private:
    double density_ds(double s) const;  // density of s

    double nu_, c_, r_, log_constant_, s_low_, s_high_;
};

}  // namespace mobrelva_designer
