// The Markov chain of Brook and Evans (1972), in long double, as an
// independent check of the engine: the sum of a one-sided chart rounded to t
// states of width w = h / (t - 1/2), state 0 being [0, w/2) and state j the
// interval of width w around j w.  Its ARLs have error O(w^2), which
// Richardson extrapolation from t = 67 and t = 200 (w in the ratio 3)
// removes: (9 L_200 - L_67) / 8.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace designer_test {

inline double state_width(double h, int t) { return h / (t - 0.5); }

// One-step probabilities between the states for step drift d, by rows.
inline std::vector<long double> brook_evans_transitions(double d, double h, int t) {
    const long double w = state_width(h, t);
    auto cdf = [](long double x) { return 0.5L * std::erfc(-x / std::sqrt(2.0L)); };
    std::vector<long double> p(static_cast<std::size_t>(t) * t);
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j)
            p[i * t + j] = cdf((j + 0.5L) * w - i * w - d) - (j == 0 ? 0.0L : cdf((j - 0.5L) * w - i * w - d));
    return p;
}

// The ARLs from every state: (I - P) v = 1 by Gaussian elimination.
inline std::vector<long double> brook_evans_arls(const std::vector<long double>& p, int t) {
    std::vector<long double> a(p.size()), v(t, 1.0L);
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j) a[i * t + j] = (i == j ? 1.0L : 0.0L) - p[i * t + j];
    for (int c = 0; c < t; ++c)
        for (int r = c + 1; r < t; ++r) {
            const long double f = a[r * t + c] / a[c * t + c];
            for (int j = c; j < t; ++j) a[r * t + j] -= f * a[c * t + j];
            v[r] -= f * v[c];
        }
    for (int r = t - 1; r >= 0; --r) {
        long double s = v[r];
        for (int j = r + 1; j < t; ++j) s -= a[r * t + j] * v[j];
        v[r] = s / a[r * t + r];
    }
    return v;
}

// The quasi-stationary law of a chain of t states with the one-step
// probabilities p (by rows, without the exits): its left Perron vector, by
// power iteration from the uniform law, and the Perron root lambda.
struct QuasiStationary {
    std::vector<long double> law;
    long double lambda = 0;
};

inline QuasiStationary brook_evans_quasi_stationary(const std::vector<long double>& p, int t) {
    QuasiStationary q{std::vector<long double>(t, 1.0L / t), 0};
    for (long double change = 1; change > 1e-18L;) {
        std::vector<long double> next(t, 0.0L);
        for (int i = 0; i < t; ++i)
            for (int j = 0; j < t; ++j) next[j] += q.law[i] * p[i * t + j];
        q.lambda = 0;
        for (long double x : next) q.lambda += x;
        change = 0;
        for (int j = 0; j < t; ++j) {
            next[j] /= q.lambda;
            change = std::max(change, std::fabs(next[j] - q.law[j]));
        }
        q.law.swap(next);
    }
    return q;
}

inline double extrapolate(double at_67, double at_200) { return (9 * at_200 - at_67) / 8; }

}  // namespace designer_test
