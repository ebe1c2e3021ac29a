#include "cli/legendre_rule.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace mobrelva_host {

namespace {

struct LegendreValue {
    long double p, dp;  // P_n(x) and P_n'(x)
};

LegendreValue legendre(int n, long double x) {
    long double previous = 1.0L, p = x;
    for (int j = 1; j < n; ++j) {
        const long double next = ((2 * j + 1) * x * p - j * previous) / (j + 1);
        previous = p;
        p = next;
    }
    // P_n' = n (x P_n - P_{n-1}) / (x^2 - 1), valid inside (-1, 1).
    return {p, n * (x * p - previous) / (x * x - 1.0L)};
}

}  // namespace

LegendreRule legendre_rule(int n) {
    LegendreRule rule;
    if (n < 1) return rule;
    rule.nodes.resize(n);
    rule.weights.resize(n);
    const long double pi = std::numbers::pi_v<long double>;
    // The zeros are symmetric about 0: find the positive half (and the
    // middle zero 0 of an odd order) and mirror them.
    for (int i = 1; i <= (n + 1) / 2; ++i) {
        long double x = std::cos(pi * (i - 0.25L) / (n + 0.5L));
        LegendreValue v = legendre(n, x);
        for (int iteration = 0; iteration < 100; ++iteration) {
            const long double step = v.p / v.dp;
            x -= step;
            v = legendre(n, x);
            if (std::fabs(step) <= 4 * std::numeric_limits<long double>::epsilon() * std::fabs(x)) break;
        }
        if (2 * i - 1 == n) x = 0;  // the middle zero of an odd order
        v = legendre(n, x);
        const long double w = 2.0L / ((1.0L - x * x) * v.dp * v.dp);
        rule.nodes[n - i] = x;
        rule.nodes[i - 1] = -x;
        rule.weights[n - i] = w;
        rule.weights[i - 1] = w;
    }
    return rule;
}

}  // namespace mobrelva_host
