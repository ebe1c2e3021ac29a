#pragma once

#include <bit>
#include <cstdint>

namespace mobrelva {

namespace detail {
// The largest finite double times itself, at run time: +inf with the
// hardware overflow signal.
double overflowing_product();
}  // namespace detail

// v * 2^n by rewriting the exponent field of v (no subnormal arithmetic):
// +0 stays +0; a result exponent field of 2047 or more gives +inf with the
// hardware overflow signal; one of 0 or less gives +0.  Defined here so that
// the table path of normal_cdf and exp_rational inline it.
inline double scale_by_pow2(double v, int32_t n) {
    constexpr uint64_t exponent_mask = 0x7FF0000000000000ull;
    constexpr uint64_t fraction_mask = 0x000FFFFFFFFFFFFFull;
    constexpr uint64_t sign_mask = 0x8000000000000000ull;

    const uint64_t bits = std::bit_cast<uint64_t>(v);
    int64_t field = static_cast<int64_t>((bits & exponent_mask) >> 52);
    uint64_t fraction = bits & fraction_mask;

    if (field == 2047) return v;  // infinity and NaN are their own multiples
    if (field == 0) {
        if (fraction == 0) return +0.0;  // +0 stays +0; -0 gives +0 like every result below the range
        // Subnormal v: normalise the fraction so that the result is exact.
        const int shift = std::countl_zero(fraction) - 11;
        fraction = (fraction << shift) & fraction_mask;
        field = 1 - shift;
    }

    const int64_t e = field + n;
    if (e >= 2047) return detail::overflowing_product();
    if (e <= 0) return +0.0;
    return std::bit_cast<double>((bits & sign_mask) | (static_cast<uint64_t>(e) << 52) | fraction);
}

}  // namespace mobrelva
