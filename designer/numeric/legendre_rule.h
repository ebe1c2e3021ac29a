// Gauss-Legendre rules on [-1, 1].
#pragma once

#include <vector>

namespace mobrelva_designer {

struct LegendreRule {
    std::vector<double> nodes;    // ascending
    std::vector<double> weights;
};

// The m-point rule, 1 <= m <= 256 (InternalError, errors.h, for any other
// m: the engine chooses its orders).  Computed once per m and thread-safe.
const LegendreRule& legendre_rule(int m);

}  // namespace mobrelva_designer
