// A brute-force mean CARL, for the literal of the heavy-tailed case in
// tests/designer/designer_estimated_parameters_test.cpp: the one-sided
// scheme k = 0.5, h = 5 with mu0 and sigma estimated from m = 25
// individual observations (nu = 24), in control.
//
// Method: E[CARL] = int f(w) int phi(z) L_w(-z / 5) dz dw by composite
// 16-point Gauss-Legendre rules in W itself (not the Wilson-Hilferty
// variable the engine uses): 120 panels on [0, 6] against the chi density,
// and in Z panels of width at most 1 on [-10, 10 + 2 (5 w + 1.5) / 5],
// which cover the peak of L phi; L is the engine's arl() of (k w, h w).
// The mean's integrand peaks near W = 1.7 and has fallen below 1e-20 of its
// peak by W = 6.  Takes about 20 s; prints the mean with 15 digits.
//
// Run once, offline: build/tools/phase1_mean_reference
#include <cmath>
#include <cstdio>

#include "designer/numeric/legendre_rule.h"
#include "designer/numeric/normal.h"
#include "designer/run_length.h"

int main() {
    using namespace mobrelva_designer;
    constexpr double nu = 24, sqrt_m = 5, h = 5, k = 0.5, w_end = 6;
    constexpr int w_panels = 120;
    const double log_c = std::log(2.0) + 0.5 * nu * std::log(0.5 * nu) - std::lgamma(0.5 * nu);
    const LegendreRule& g = legendre_rule(16);
    double mean = 0;
    for (int p = 0; p < w_panels; ++p)
        for (int i = 0; i < 16; ++i) {
            const double w = w_end / w_panels * (p + 0.5 * (g.nodes[i] + 1));
            const double w_weight = 0.5 * w_end / w_panels * g.weights[i];
            const double density = std::exp(log_c + (nu - 1) * std::log(w) - 0.5 * nu * w * w);
            const double lo = -10, hi = 10 + 2 * (h * w + 1.5) / sqrt_m;
            const int z_panels = static_cast<int>(std::ceil(hi - lo));
            double inner = 0;
            for (int q = 0; q < z_panels; ++q)
                for (int j = 0; j < 16; ++j) {
                    const double width = (hi - lo) / z_panels;
                    const double z = lo + width * (q + 0.5 * (g.nodes[j] + 1));
                    const double carl = arl({Sides::one, k * w, h * w}, -z / sqrt_m).arl;
                    inner += 0.5 * width * g.weights[j] * normal_density(z) * carl;
                }
            mean += w_weight * density * inner;
        }
    std::printf("%.15g\n", mean);
}
