#include "numeric/module_log.h"

#include <cmath>
#include <limits>

#include "binding/host_services.h"
#include "numeric/fp_control.h"

namespace mobrelva {

namespace {

// Report a failed logarithm to the host's math-error service the way the
// mathematical library's error hook does, and return the record's result,
// which the host may have replaced.
double report_log_error(int32_t kind, double x, double default_result) {
    math_exception_record record{kind, "log", x, 0.0, default_result};
    host_math_error(&record);
    return record.retval;
}

}  // namespace

double module_log(double x) {
    if (x == 0.0) {  // either sign
        if ((fp::read_control() & fp::mask_divide_by_zero) == 0) {
            fp::raise_divide_by_zero();
            return -std::numeric_limits<double>::infinity();  // only if the host resumes
        }
        return report_log_error(math_error_singularity, x, -std::numeric_limits<double>::infinity());
    }
    // A quiet comparison: a NaN argument must not raise invalid operation
    // here; it goes on to the library logarithm, which returns it.
    if (std::isless(x, 0.0)) {
        if ((fp::read_control() & fp::mask_invalid) == 0) {
            fp::raise_invalid();
            return std::numeric_limits<double>::quiet_NaN();  // only if the host resumes
        }
        return report_log_error(math_error_domain, x, std::numeric_limits<double>::quiet_NaN());
    }
    return std::log(x);
}

}  // namespace mobrelva
