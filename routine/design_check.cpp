// The search stops on the mismatch at mu1 after moving h by its last Newton
// step, with k solved at the previous h, and the 24-point rule it relies on
// loses the kernel for wide decision intervals.  Either can leave a
// "converged" design that misses its requirements, so the run lengths are
// evaluated once more at the very h and k to be returned:
//   - h <= 12: the 24-point rule itself (within 1e-5 relative of an accurate
//     evaluation there, for run lengths up to 1e9);
//   - 12 < h <= 48: the composite rule of ceil(h / 12) panels of 24 points,
//     which keeps every panel as narrow as the trusted single rule;
//   - wider: no evaluation of ours is trusted, and the design is refused.
// The tolerance 1e-3 is loose on purpose: it refuses only results that are
// plainly off, and a design that passes is returned bit for bit as found.
#include "routine/design_check.h"

#include <cmath>

#include "binding/host_services.h"
#include "runlength/composite_run_length.h"
#include "runlength/run_length_eval.h"

namespace mobrelva {

namespace {

constexpr double composite_h_max = single_rule_h_max * composite_max_panels;

// Run length at `mean` of the design; false when it cannot be evaluated.
bool single_rule_arl(const design_to_check& d, double mean, rl_record& record, double* arl) {
    record.skip_dh = 1;
    if (run_length_eval(mean, d.k, d.h, &record) != 0) return false;
    *arl = record.arl;
    return true;
}

bool composite_arl(const design_to_check& d, double mean, int32_t panels, double* arl) {
    // About 78 KB of the caller's stack, taken only for wide intervals.
    double storage[composite_storage_doubles(composite_max_panels)];
    return composite_run_length(mean, d.k, d.h, d.two_sided, panels, storage, arl) == 0;
}

bool accurate_arl(const design_to_check& d, double mean, rl_record& record, double* arl) {
    if (d.h <= single_rule_h_max) return single_rule_arl(d, mean, record, arl);
    const auto panels = static_cast<int32_t>(std::ceil(d.h / single_rule_h_max));
    return composite_arl(d, mean, panels, arl);
}

}  // namespace

bool design_meets_requirements(const design_to_check& d, rl_record& record) {
    // The lines below are the only word the user gets of why a search that
    // settled returns no scheme.
    if (!(d.h <= composite_h_max)) {
        host_print("XCUSUMHK: the design h = %.6g, k = %.6g lies beyond h = %g, where its run lengths "
                   "cannot be verified; no scheme reported.",
                   d.h, d.k, composite_h_max);
        return false;
    }
    double arl0 = 0.0, arl1 = 0.0;
    if (!accurate_arl(d, d.mu0, record, &arl0) || !accurate_arl(d, d.mu1, record, &arl1)) {
        host_print("XCUSUMHK: the run lengths of the design h = %.6g, k = %.6g cannot be evaluated; "
                   "no scheme reported.",
                   d.h, d.k);
        return false;
    }
    const double miss0 = std::fabs(arl0 / d.a0 - 1.0);
    const double miss1 = std::fabs(arl1 / d.a1 - 1.0);
    if (miss0 <= design_check_tolerance && miss1 <= design_check_tolerance) return true;
    const bool at_mu0 = !(miss1 > miss0);
    host_print("XCUSUMHK: the design h = %.6g, k = %.6g gives ARL %.6g at %s, not %.6g (%.3g%% off); "
               "no scheme reported.",
               d.h, d.k, at_mu0 ? arl0 : arl1, at_mu0 ? "mu0" : "mu1", at_mu0 ? d.a0 : d.a1,
               100.0 * (at_mu0 ? miss0 : miss1));
    return false;
}

}  // namespace mobrelva
