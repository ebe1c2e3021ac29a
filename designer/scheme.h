// A CUSUM scheme for the mean of N(mean, 1) observations.
//
// Upper side: S_0 = start, S_n = max(0, S_{n-1} + X_n - k), signal when
// S_n > h.  Lower side: T_n = max(0, T_{n-1} - X_n - k), signal when T_n > h.
// A two-sided scheme runs both sides and signals when either does.
#pragma once

namespace mobrelva_designer {

enum class Sides { one, two };

struct Scheme {
    Sides sides;
    double k;  // reference value, any finite value (negative too)
    double h;  // decision interval, 0 <= h <= max_decision_interval
};

// The largest decision interval the engine evaluates; the work grows
// linearly with h (the discretised kernel is banded).
inline constexpr double max_decision_interval = 1000.0;

}  // namespace mobrelva_designer
