// One sum of a count chart on the lattice of step 1/d, in lattice units:
// from the state s (the sum s/d), X = x leads to s + direction (d x - a),
// which is reset to 0 at or below 0 and signals above `top`.
#pragma once

#include <cstdint>

#include "designer/model/count_scheme.h"

namespace mobrelva_designer {

struct LatticeSide {
    int direction = 1;      // +1: the upper sum S + X - k; -1: the lower sum S + k - X
    std::int64_t a = 0;     // k d
    std::int64_t top = 0;   // floor(h d): the states 0 ... top go on, those above signal
    std::int64_t d = 1;
};

// The side of `scheme` on the lattice of step 1/d: its upper (direction +1)
// or lower (-1) sum.
LatticeSide lattice_side(const CountScheme& scheme, int direction, std::int64_t d);

// The values of X that keep the sum from s within [1, top]: [first, last]
// (empty when last < first).  X below first leaves the sum downward (the
// upper sum resets, the lower signals), X above last upward (the upper
// signals, the lower resets).
struct StepRange {
    std::int64_t first, last;
};
StepRange step_range(const LatticeSide& side, std::int64_t s);

// The state X = x leads to from s, before the reset and the signal.
inline std::int64_t next_state(const LatticeSide& side, std::int64_t s, std::int64_t x) {
    return s + side.direction * (side.d * x - side.a);
}

}  // namespace mobrelva_designer
