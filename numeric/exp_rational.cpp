// e^x by argument reduction to r = x - k ln 2, |r| <= ln 2 / 2, and the
// rational form e^r / 2 = 1/2 + p / (q - p) with p odd and q even in r;
// the result is then scaled by 2^(k+1) on the exponent field.
#include "numeric/exp_rational.h"

#include <cmath>

#include "numeric/fp_control.h"
#include "numeric/scale_by_pow2.h"

namespace mobrelva {

double exp_rational(double x) {
    if (x > exp_overflow_limit) {
        // The floating-point overflow exception, raised whatever the current
        // masks are; should the host resume, the result is +inf.
        fp::raise_overflow();
        return scale_by_pow2(1.0, 1024);
    }
    if (std::isnan(x)) return x;
    if (x < exp_underflow_limit) return +0.0;
    if (std::fabs(x) < 2.710505e-20) return 1.0;

    int32_t k = static_cast<int32_t>(std::fabs(x) * 1.4426950408889634 + 0.5);
    if (x < 0) k = -k;
    const double r = x + k * (-0.6931471805599453);
    const double z = r * r;
    const double p = r * (0.25 + z * (0.006943600015117929 + z * 1.6520330026827912e-05));
    const double q = 0.5 + z * (0.05555386669690012 + z * 0.0004958628849054413);
    return scale_by_pow2(0.5 + p / (q - p), k + 1);
}

}  // namespace mobrelva
