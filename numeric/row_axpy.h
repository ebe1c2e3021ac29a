#pragma once

#include <cstdint>

namespace mobrelva {

// y_out[i] = alpha * x[i] + y_in[i] for i = 0 .. count-1.  In place with three
// or more elements the update goes to BLAS daxpy with all floating-point
// exceptions masked; the first fault flagged (overflow, division by zero,
// invalid operation) is raised afterwards and the module's mode restored.
void row_axpy(double* y_out, const double* y_in, const double* x, int32_t count, double alpha);

}  // namespace mobrelva
