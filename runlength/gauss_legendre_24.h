#pragma once

namespace mobrelva {

// The 24-point Gauss-Legendre rule on [-1, 1]: its 12 positive abscissae and
// their weights, from the centre outward (-xi carries the same weight).
struct gauss_legendre_rule {
    double abscissa[12];
    double weight[12];
};
extern const gauss_legendre_rule gauss_legendre_24;

}  // namespace mobrelva
