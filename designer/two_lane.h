// Two-lane double arithmetic by the compiler's vector extension (SSE2 on
// x86-64, the baseline): each lane does exactly the scalar operations, in
// the same order, so results do not depend on the lane width.
#pragma once

#include <cstring>

namespace mobrelva_designer {

typedef double Lanes __attribute__((vector_size(16)));
typedef long long IntLanes __attribute__((vector_size(16)));

inline Lanes load_lanes(const double* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_lanes(double* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// y[j] += a x[j] for j in [0, n).
inline void add_scaled(double* __restrict y, const double* __restrict x, double a, int n) {
    const Lanes av = {a, a};
    int j = 0;
    for (; j + 2 <= n; j += 2) store_lanes(y + j, load_lanes(y + j) + av * load_lanes(x + j));
    for (; j < n; ++j) y[j] += a * x[j];
}

}  // namespace mobrelva_designer
