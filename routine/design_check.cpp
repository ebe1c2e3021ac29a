// The search stops on the mismatch at mu1 after moving h by its last Newton
// step, with k solved at the previous h, and the 24-point rule it relies on
// loses the kernel for wide decision intervals.  Either can leave a
// "converged" design that misses its requirements, so the run lengths are
// evaluated once more at the very h and k to be returned, by the Nystroem
// method on ceil(h / 12) panels of the 24-point rule (one panel, the
// search's own nodes, up to h = 12), solving directly for the probability
// of crossing h, so that no cancellation in 1 - P limits large run lengths.
// Panels of at most 12 keep the run length within 1e-8 relative for run
// lengths up to 1e9; beyond four panels (h > 48) no evaluation of ours is
// trusted and the design is refused, as is a two-sided design with k < 0,
// whose run lengths the sides' combination does not give.  The tolerance 1e-3 is loose on
// purpose: it refuses only results that are plainly off, and a design that
// passes is returned bit for bit as found.
#include "routine/design_check.h"

#include <cmath>

#include "binding/host_services.h"
#include "runlength/composite_run_length.h"

namespace mobrelva {

namespace {

constexpr double composite_h_max = check_panel_width_max * composite_max_panels;

// Run length at `mean` of the design; false when it cannot be evaluated.
bool accurate_arl(const design_to_check& d, double mean, double* arl) {
    // About 78 KB of the caller's stack at four panels.
    double storage[composite_storage_doubles(composite_max_panels)];
    const auto panels = d.h > check_panel_width_max ? static_cast<int32_t>(std::ceil(d.h / check_panel_width_max)) : 1;
    return composite_run_length(mean, d.k, d.h, d.two_sided, panels, d.avx2, storage, arl) == 0;
}

}  // namespace

bool design_meets_requirements(const design_to_check& d) {
    // The lines below are the only word the user gets of why a search that
    // settled returns no scheme.
    if (d.two_sided && d.k < 0) {
        // The two-sided run length is 1 / (1 / L+ + 1 / L-) only while one
        // side's signal finds the other at 0, which k >= 0 guarantees; with
        // k < 0 both sums grow together and the formula runs short (by a
        // fifth at k = -0.5, h = 4), so such a design would be reported with
        // run lengths it does not have.
        host_print("XCUSUMHK: the two-sided design h = %.6g, k = %.6g has k below 0, where the run lengths of "
                   "its sides do not give the scheme's; no scheme reported.",
                   d.h, d.k);
        return false;
    }
    if (!(d.h <= composite_h_max)) {
        host_print("XCUSUMHK: the design h = %.6g, k = %.6g lies beyond h = %g, where its run lengths "
                   "cannot be verified; no scheme reported.",
                   d.h, d.k, composite_h_max);
        return false;
    }
    double arl0 = 0.0, arl1 = 0.0;
    if (!accurate_arl(d, d.mu0, &arl0) || !accurate_arl(d, d.mu1, &arl1)) {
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
