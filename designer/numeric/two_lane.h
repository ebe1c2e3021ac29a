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

}  // namespace mobrelva_designer
