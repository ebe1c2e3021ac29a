#include "numeric/dot_product.h"

namespace mobrelva {

double dot_product(const double* p, const double* q, int64_t count) {
    // Products are added in consecutive pairs, each pair summed before it
    // reaches the running sum; the order is part of the result and must not
    // be rearranged.
    double sum = 0.0;
    int64_t i = 0;
    for (; i + 1 < count; i += 2) sum += p[i] * q[i] + p[i + 1] * q[i + 1];
    if (i < count) sum += p[i] * q[i];
    return sum;
}

}  // namespace mobrelva
