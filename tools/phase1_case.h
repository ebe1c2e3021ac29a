// A conditional-ARL question about one scheme and Phase I design: what
// tools/phase1_monte_carlo.cpp simulates and the estimated-parameters test
// compares with.
#pragma once

#include "designer/model/scheme.h"

namespace designer_test {

struct Phase1Case {
    mobrelva_designer::Sides sides;
    double k, h, start, delta;  // the scheme, its head start and the true shift
    long long m;
    int n;
    bool sigma_known;
    double a;  // P(CARL >= a)
};

}  // namespace designer_test
