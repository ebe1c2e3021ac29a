// The numbers a caller gives XCUSUMHK are checked before the search, so that
// a request that cannot describe a scheme gets a message instead of a
// floating-point fault deep in the search (a NaN ends in invalid operation,
// a requirement of 0 in the logarithm of 0, equal means in a zero slope).
#include "routine/argument_check.h"

#include <bit>
#include <initializer_list>

#include "binding/host_services.h"

namespace mobrelva {

namespace {

// Finite by the exponent bits: no comparison, so no exception for a NaN.
bool is_finite(double x) { return (std::bit_cast<uint64_t>(x) & 0x7FF0000000000000ull) != 0x7FF0000000000000ull; }

}  // namespace

bool check_xcusumhk_numbers(const xcusumhk_numbers& v) {
    struct named {
        double value;
        const char* name;
    };
    const named all[] = {{v.mean_2, "the mean in argument 2"},
                         {v.mean_3, "the mean in argument 3"},
                         {v.arl_4, "the run-length requirement in argument 4"},
                         {v.arl_5, "the run-length requirement in argument 5"},
                         {v.start_h, "the starting decision interval in argument 8"}};
    for (const named& a : all) {
        if (!is_finite(a.value)) {
            // Every line the module prints for the user explains a refusal.
            host_print("XCUSUMHK: %s must be a finite number (got %.15g).", a.name, a.value);
            return false;
        }
    }
    for (const double arl : {v.arl_4, v.arl_5}) {
        if (!(arl > 1.0)) {
            host_print("XCUSUMHK: the run-length requirements must be greater than 1 (got %.15g).", arl);
            return false;
        }
    }
    if (v.arl_4 == v.arl_5) {
        host_print("XCUSUMHK: the two run-length requirements must differ (both are %.15g).", v.arl_4);
        return false;
    }
    if (v.mean_2 == v.mean_3) {
        host_print("XCUSUMHK: the two means must differ (both are %.15g).", v.mean_2);
        return false;
    }
    if (v.start_h_given && !(v.start_h > 0.0)) {
        host_print("XCUSUMHK: the starting decision interval in argument 8 must be greater than 0 (got %.15g).",
                   v.start_h);
        return false;
    }
    return true;
}

}  // namespace mobrelva
