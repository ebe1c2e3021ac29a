// Rows of the Gaussian kernel: the SSE2 form, and the choice between the
// two forms (gaussian_kernel_loop.h has the method).
#include "designer/gaussian_kernel.h"

#include "designer/cpu_features.h"
#include "designer/gaussian_kernel_loop.h"

namespace mobrelva_designer {

namespace {
typedef double Vector __attribute__((vector_size(16)));
}  // namespace

void gaussian_row_sse2(const double* nodes, const double* weights, int count, double centre, double* out) {
    GaussianLoop<Vector>::run(nodes, weights, count, centre, out);
}

void gaussian_row(const double* nodes, const double* weights, int count, double centre, double* out) {
    if (has_avx2())
        gaussian_row_avx2(nodes, weights, count, centre, out);
    else
        gaussian_row_sse2(nodes, weights, count, centre, out);
}

}  // namespace mobrelva_designer
