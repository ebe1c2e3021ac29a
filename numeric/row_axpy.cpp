#include "numeric/row_axpy.h"

#include "numeric/fp_control.h"

namespace mobrelva {

// The library is not built to run with exceptions unmasked, so the calls
// run with all of them masked and clean flags; the first fault they flagged
// (overflow before division by zero before invalid operation) is then
// raised as a genuine exception, and the module's mode re-established.
masked_row_updates::masked_row_updates() { fp::write_control(fp::control_all_masked); }

void masked_row_updates::finish() {
    const uint32_t after = fp::read_control();
    if ((after & fp::fault_flags) == 0) {
        // The usual case.  The control just read is the one that stands, so
        // the module's mode is formed from it without reading it again.
        fp::write_control(fp::module_mode_of(after));
        return;
    }
    if (after & fp::flag_overflow) {
        fp::raise_overflow();
    } else if (after & fp::flag_divide_by_zero) {
        fp::raise_divide_by_zero();
    } else {
        fp::raise_invalid();
    }
    fp::set_module_mode();  // only if the host resumed after the exception
}

void row_axpy(double* y_out, const double* y_in, const double* x, int32_t count, double alpha) {
    if (count < 1) return;
    if (y_out == y_in) {
        if (alpha == 0.0) return;  // true for -0 as well
        if (count <= 2) {
            y_out[0] = alpha * x[0] + y_out[0];
            if (count == 2) y_out[1] = alpha * x[1] + y_out[1];
            return;
        }
        masked_row_updates update;
        update.axpy(y_out, x, count, alpha);
        update.finish();
        return;
    }
    if (alpha != 0.0) {
        for (int32_t i = 0; i < count; ++i) y_out[i] = alpha * x[i] + y_in[i];
    } else {
        for (int32_t i = 0; i < count; ++i) y_out[i] = y_in[i];
    }
}

}  // namespace mobrelva
