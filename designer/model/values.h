// A computed value with its error estimate: what every evaluation of the
// engine returns, so that a caller can tell how far to trust each number.
#pragma once

#include <string>
#include <utility>

namespace mobrelva_designer {

// An average run length (or an expected delay): ARLs are at least 1, and
// +infinity (with an infinite estimate) beyond the double range.
struct ArlValue {
    double arl;
    double error_estimate;  // absolute estimate of |arl - truth|
};

// A probability, a quantile or a decision interval of the estimated-
// parameter evaluations.
struct Estimate {
    double value;
    double error_estimate;  // absolute estimate of |value - truth|
};

// A run-length quantile, the least n with P(RL <= n) >= p: the engine's
// value and bounds [low, high] that contain the exact quantile (equal
// where the method pins the integer), or why the method resolves none.
struct QuantileValue {
    long long value = 0, low = 0, high = 0;
    std::string unresolved;  // empty when there is a value

    bool resolved() const { return unresolved.empty(); }
    bool exact() const { return resolved() && low == high; }
    static QuantileValue pinned(long long n) { return {n, n, n, {}}; }
    static QuantileValue none(std::string why) { return {0, 0, 0, std::move(why)}; }
};

}  // namespace mobrelva_designer
