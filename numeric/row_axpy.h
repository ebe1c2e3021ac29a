#pragma once

#include <cstdint>

namespace mobrelva {

// y_out[i] = alpha * x[i] + y_in[i] for i = 0 .. count-1.  In place with three
// or more elements the update goes to BLAS daxpy with all floating-point
// exceptions masked; the first fault flagged (overflow, division by zero,
// invalid operation) is raised afterwards and the module's mode restored.
void row_axpy(double* y_out, const double* y_in, const double* x, int32_t count, double alpha);

// Several in-place BLAS row updates under one masking of the exceptions:
//   masked_row_updates updates;         // all exceptions masked, flags clear
//   updates.axpy(y, x, count, alpha);   // y += alpha x by daxpy (count >= 3)
//   updates.finish();                   // raise the first fault flagged, then
//                                       // the module's mode
// Each masked-control write costs as much as a short daxpy on some
// processors, so the elimination of one column does all its row updates in
// one such section.  The arithmetic is that of row_axpy.
class masked_row_updates {
public:
    masked_row_updates();
    void axpy(double* y, const double* x, int32_t count, double alpha);
    void finish();
};

}  // namespace mobrelva
