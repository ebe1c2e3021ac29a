// The AVX2 form of the Gaussian kernel rows: this file alone is compiled
// with -mavx2 -mno-fma, and runs only where the processor has AVX2.
#include "designer/kernel/gaussian_kernel.h"

#include "designer/kernel/gaussian_kernel_loop.h"

namespace mobrelva_designer {

namespace {
typedef double Vector __attribute__((vector_size(32)));
}  // namespace

void gaussian_row_avx2(const double* nodes, const double* weights, int count, double centre, double* out,
                     bool exact_difference) {
    GaussianLoop<Vector>::run(nodes, weights, count, centre, out, exact_difference);
}

}  // namespace mobrelva_designer
