// v * 2^n on the bit pattern of v, by integer operations only.
#include "numeric/scale_by_pow2.h"

#include <bit>

namespace mobrelva {

namespace {
constexpr uint64_t exponent_mask = 0x7FF0000000000000ull;
constexpr uint64_t fraction_mask = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t sign_mask = 0x8000000000000000ull;

// The overflow path: the largest finite double times itself, performed at run
// time (volatile) so that the hardware raises its overflow signal.
double overflowing_product() {
    volatile double largest = 1.7976931348623157e308;
    return largest * largest;
}
}  // namespace

double scale_by_pow2(double v, int32_t n) {
    uint64_t bits = std::bit_cast<uint64_t>(v);
    int64_t field = static_cast<int64_t>((bits & exponent_mask) >> 52);
    uint64_t fraction = bits & fraction_mask;

    if (field == 2047) return v;  // infinity and NaN are their own multiples
    if (field == 0) {
        if (fraction == 0) return +0.0;  // +0 stays +0; -0 gives +0 like every result below the range
        // Subnormal v: normalise the fraction so that the result is exact.
        int shift = std::countl_zero(fraction) - 11;
        fraction = (fraction << shift) & fraction_mask;
        field = 1 - shift;
    }

    int64_t e = field + n;
    if (e >= 2047) return overflowing_product();
    if (e <= 0) return +0.0;
    return std::bit_cast<double>((bits & sign_mask) | (static_cast<uint64_t>(e) << 52) | fraction);
}

}  // namespace mobrelva
