// The worst point of a sweep over one argument: a sweep asserts once, on
// the point where its error came closest to its bound (or beyond), and
// prints that point, as the accuracy tables of Cephes and Boost.Math do.
#pragma once

#include <cmath>
#include <cstdio>
#include <limits>

namespace mobrelva::testing {

struct WorstPoint {
    const char* sweep;
    long points = 0;
    long double ratio = -1;  // the largest error / bound so far; +inf for a NaN error
    double x = 0;
    long double error = 0, bound = 0;

    explicit WorstPoint(const char* name) : sweep(name) {}

    // Errors and bounds in long double, so that an error against a bound is
    // judged as exactly as the reference allows.
    void take(double at, long double point_error, long double point_bound) {
        ++points;
        const long double r = point_error / point_bound;
        if (r <= ratio) return;
        ratio = std::isnan(r) ? std::numeric_limits<long double>::infinity() : r;
        x = at;
        error = point_error;
        bound = point_bound;
    }

    // True when the sweep saw points and every one kept within its bound.
    bool within_bounds() const { return points > 0 && ratio <= 1; }

    void print() const {
        std::printf("%s: %ld points, worst at x = %.17g: error %.3Le, %.3Lf of its bound %.3Le\n", sweep, points, x,
                    error, ratio, bound);
    }
};

}  // namespace mobrelva::testing
