// A CUSUM scheme for the mean of N(mean, 1) observations.
//
// Upper side: S_0 = start, S_n = max(0, S_{n-1} + X_n - k), signal when
// S_n > h.  Lower side: T_n = max(0, T_{n-1} - X_n - k_lower), signal when
// T_n > h_lower.  A two-sided scheme runs both sides on the same X_n and
// signals when either does; its lower side has the upper side's k and h
// unless `asymmetric` gives it its own.
//
// Crosier's CUSUM (Crosier 1988) keeps one signed sum on [-h, h]:
// C_n = |S_{n-1} + X_n|; S_n = 0 if C_n <= k, else (S_{n-1} + X_n)(1 - k / C_n);
// a signal when |S_n| > h.
#pragma once

namespace mobrelva_designer {

enum class Sides { one, two, crosier };

struct Scheme {
    Sides sides = Sides::one;
    double k = 0;  // reference value, any finite value (negative too); the upper side's
    double h = 0;  // decision interval, 0 <= h <= max_decision_interval; the upper side's
    // Two-sided only: the lower side has a reference value and decision
    // interval of its own.
    bool asymmetric = false;
    double k_lower = 0;
    double h_lower = 0;

    double lower_k() const { return asymmetric ? k_lower : k; }
    double lower_h() const { return asymmetric ? h_lower : h; }
};

// The largest decision interval the engine evaluates; the work grows
// linearly with h (the discretised kernel is banded).
inline constexpr double max_decision_interval = 1000.0;

}  // namespace mobrelva_designer
