// Gauss-Legendre nodes and weights.
//
// Method: the nodes are the zeros of P_m, found by Newton's method in long
// double from Tricomi's initial approximation cos(pi (i + 3/4) / (m + 1/2)),
// with P_m and P_m' from the three-term recurrence
//   (j + 1) P_{j+1} = (2j + 1) x P_j - j P_{j-1};
// the weights are 2 / ((1 - x^2) P_m'(x)^2) (Golub and Welsch 1969 give the
// same rule as eigenvalues; Newton is simpler at these orders).
//
// The module has a rule of its own, the fixed 24-point table of
// runlength/gauss_legendre_24.cpp; the engine uses no module code and
// computes rules of any order up to 256.
//
// Accuracy: nodes and weights within 1 ulp of the exact rule in double for
// m <= 256 (the long double iteration has 11 spare bits).
#include "designer/numeric/legendre_rule.h"

#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

#include "designer/model/errors.h"

namespace mobrelva_designer {

namespace {

constexpr int max_order = 256;

struct LegendreValue {
    long double p;           // P_m(x)
    long double derivative;  // P_m'(x)
};

LegendreValue legendre_value(int m, long double x) {
    long double previous = 1.0L, current = x;
    for (int j = 1; j < m; ++j) {
        const long double next = ((2 * j + 1) * x * current - j * previous) / (j + 1);
        previous = current;
        current = next;
    }
    return {current, m * (x * current - previous) / (x * x - 1.0L)};
}

LegendreRule compute_rule(int m) {
    LegendreRule rule;
    rule.nodes.resize(m);
    rule.weights.resize(m);
    for (int i = 0; i < m; ++i) {
        long double x = std::cos(std::numbers::pi_v<long double> * (i + 0.75L) / (m + 0.5L));
        for (int iteration = 0; iteration < 100; ++iteration) {
            const LegendreValue v = legendre_value(m, x);
            const long double step = v.p / v.derivative;
            x -= step;
            if (std::fabs(step) <= 1e-19L) break;
        }
        const long double derivative = legendre_value(m, x).derivative;
        // Tricomi's approximations descend from +1; store ascending.
        rule.nodes[m - 1 - i] = static_cast<double>(x);
        rule.weights[m - 1 - i] = static_cast<double>(2.0L / ((1.0L - x * x) * derivative * derivative));
    }
    if (m % 2 == 1) rule.nodes[m / 2] = 0.0;
    return rule;
}

}  // namespace

const LegendreRule& legendre_rule(int m) {
    if (m < 1 || m > max_order) throw InternalError("legendre_rule", "a Gauss-Legendre rule must have 1 to 256 points");
    static std::array<LegendreRule, max_order + 1> rules;
    static std::array<std::once_flag, max_order + 1> computed;
    std::call_once(computed[m], [m] { rules[m] = compute_rule(m); });
    return rules[m];
}

}  // namespace mobrelva_designer
