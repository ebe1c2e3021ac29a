// NaN told by its bit pattern.  An ordered comparison with a NaN raises
// invalid operation, which traps in the module's floating-point mode, so the
// routines that must pass a NaN through test for it without arithmetic.
#pragma once

#include <bit>
#include <cstdint>

namespace mobrelva {

inline bool is_nan_bits(double x) {
    return (std::bit_cast<uint64_t>(x) & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull;
}

// The NaN x made quiet (a signalling NaN gets its quiet bit), without an
// arithmetic operation that could raise invalid operation.
inline double quiet_nan_of(double x) { return std::bit_cast<double>(std::bit_cast<uint64_t>(x) | 0x0008000000000000ull); }

}  // namespace mobrelva
