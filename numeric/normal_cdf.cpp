// Phi(x) for |x| <= 6 from the table of quartic pieces of the upper tail
// Q(|x|) = 1 - Phi(|x|): row b = floor(64|x|) holds the quartic in the offset
// t = (2b+1)/128 - |x| from the centre of its interval.  Beyond 6 the rational
// approximations of erfc take over.
#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/normal_cdf.h"
#include "numeric/nan_bits.h"
#include "numeric/normal_tail_table.h"
#include "numeric/scale_by_pow2.h"

namespace mobrelva {

double normal_cdf(double x) {
    // Not even a signalling NaN reaches an arithmetic operation; it comes back quiet.
    if (is_nan_bits(x)) return quiet_nan_of(x);

    const double a = std::fabs(x);
    if (a > 6.0) return normal_cdf_rational(x);

    // floor(64a), 0 ... 384 (384 only for a = 6), and the centre of its row.
    const int b = static_cast<int>(scale_by_pow2(a, 6));
    const double c = scale_by_pow2(2 * b + 1, -7);
    const double t = c - a;

    const double* row = normal_tail_table[b];
    const double q = row[0] + t * (row[1] + t * (row[2] + t * (row[3] + t * row[4])));
    return x > 0 ? 1.0 - q : q;
}

}  // namespace mobrelva
