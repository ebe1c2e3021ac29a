// Rows of the Gaussian kernel: the SSE2 form, and the choice between the
// two forms (gaussian_kernel_loop.h has the method).
#include "designer/kernel/gaussian_kernel.h"

#include "designer/numeric/instruction_set.h"
#include "designer/kernel/gaussian_kernel_loop.h"

namespace mobrelva_designer {

namespace {
typedef double Vector __attribute__((vector_size(16)));
}  // namespace

void gaussian_row_sse2(const double* nodes, const double* weights, int count, double centre, double* out,
                     bool exact_difference) {
    GaussianLoop<Vector>::run(nodes, weights, count, centre, out, exact_difference);
}

namespace {
void row(const double* nodes, const double* weights, int count, double centre, double* out, bool exact_difference) {
    if (has_avx2())
        gaussian_row_avx2(nodes, weights, count, centre, out, exact_difference);
    else
        gaussian_row_sse2(nodes, weights, count, centre, out, exact_difference);
}
}  // namespace

void gaussian_row(const double* nodes, const double* weights, int count, double centre, double* out) {
    row(nodes, weights, count, centre, out, false);
}

void exact_difference_row(const double* nodes, const double* ones, int count, double centre, double* out) {
    row(nodes, ones, count, centre, out, true);
}

}  // namespace mobrelva_designer
