// Gauss-Legendre quadrature rules of any order, in long double.
#pragma once

#include <vector>

namespace mobrelva_host {

struct LegendreRule {
    std::vector<long double> nodes;    // ascending, in (-1, 1)
    std::vector<long double> weights;  // positive, summing to 2
};

// The n-point rule (n >= 1): the nodes are the zeros of the Legendre
// polynomial P_n, found by Newton's method from Tricomi's estimate
// cos(pi (i - 1/4) / (n + 1/2)); P_n and its derivative come from the
// three-term recurrence (j+1) P_{j+1} = (2j+1) x P_j - j P_{j-1}, and the
// weights are 2 / ((1 - x^2) P_n'(x)^2) (Abramowitz and Stegun 25.4.29).
LegendreRule legendre_rule(int n);

}  // namespace mobrelva_host
