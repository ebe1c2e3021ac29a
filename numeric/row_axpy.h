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

// The BLAS is bound through its Fortran interface: the symbol daxpy_ with
// every argument passed by reference and 32-bit integers (LP64), which both
// the reference BLAS and OpenBLAS export.  The CBLAS layer is not needed and
// not every BLAS package ships it.
extern "C" void daxpy_(const int32_t* n, const double* alpha, const double* x, const int32_t* incx, double* y,
                       const int32_t* incy);

// y += alpha x by daxpy, nothing when alpha is 0, for a caller that has
// masked every exception and checks the flags afterwards.  Defined here so
// that the elimination calls the BLAS straight from its loop.
inline void blas_row_update(double* y, const double* x, int32_t count, double alpha) {
    if (alpha == 0.0) return;  // true for -0 as well
    const int32_t one = 1;
    daxpy_(&count, &alpha, x, &one, y, &one);
}

inline void masked_row_updates::axpy(double* y, const double* x, int32_t count, double alpha) {
    blas_row_update(y, x, count, alpha);
}

}  // namespace mobrelva
