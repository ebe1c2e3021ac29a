// Run lengths of schemes whose in-control mean and standard deviation are
// estimated from a Phase I sample: the conditional ARL's distribution over
// Phase I samples, the decision interval that guarantees the in-control ARL
// with a given probability, and the Phase I size that does.
//
// The model (Jones, Champ and Rigdon 2004): m subgroups of size n estimate
// mu0 by the grand mean and sigma by the sample (n = 1, nu = m - 1) or
// pooled (n >= 2, nu = m (n - 1)) standard deviation, or sigma is known.
// The chart runs on Y = (Xbar - mu0hat) / (sigmahat / sqrt n).  With
// Z ~ N(0, 1) and W = sqrt(chi2_nu / nu) independent (W = 1 with sigma
// known), Y is (N(delta, 1) - Z / sqrt m) / W for the true shift delta in
// units of sigma / sqrt n, and the scheme (k, h) from the head start s has
// the conditional ARL (CARL) of the known-parameter scheme (kW, hW) from sW
// at the mean delta - Z / sqrt m.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "designer/model/scheme.h"
#include "designer/model/values.h"

namespace mobrelva_designer {

struct PhaseOne {
    long long m = 0;           // subgroups, at least 2 (at most 1e9)
    int n = 1;                 // subgroup size, 1 to 1e6
    bool sigma_known = false;  // only mu0 is estimated

    // The degrees of freedom of the estimate of sigma.
    double nu() const { return n == 1 ? static_cast<double>(m - 1) : static_cast<double>(m) * (n - 1); }
};

// P(CARL >= a) at the shift `mean` (delta) from the head start `start`
// (both sides start there), a > 1.  One-sided schemes with any k, two-sided
// ones with k >= 0 (symmetric sides).  Throws ArgumentError (errors.h) for
// invalid arguments.
//
// Accuracy: within 1e-9 absolute for h <= 200 and m from 10 to 1e6 (the
// estimate compares two quadrature rules and adds the ARL's own error).
Estimate carl_prob_at_least(const Scheme& scheme, double mean, double start, const PhaseOne& phase1, double a);

// The CARL's quantiles: for each p in (0, 1), q with P(CARL <= q) = p.
// Within 1e-8 relative where the probabilities are within 1e-9; the error
// estimate, from the probability's and the slope, within 1e-7 relative in
// the tests.
std::vector<Estimate> carl_quantiles(const Scheme& scheme, double mean, double start, const PhaseOne& phase1,
                                     const std::vector<double>& ps);

// The unconditional ARL E[CARL] and the SDARL sqrt(Var CARL).  Each is
// absent, with a note saying why, when it is infinite or cannot be computed
// to 1e-6 relative: the mean of a CARL is dominated by rare Phase I samples
// with a large W, whose CARL grows as exp(c W^2) against the density's
// exp(-nu W^2 / 2), so that for small nu it is infinite.
// Accuracy: within 1e-8 relative where given (the tests compare a heavy-
// tailed mean with a brute-force rule in W, and the rest with a Monte Carlo).
struct CarlMoments {
    std::optional<Estimate> mean, sd;
    std::string mean_note, sd_note;  // why absent
};
CarlMoments carl_moments(const Scheme& scheme, double mean, double start, const PhaseOne& phase1);

// The decision interval h with P(CARL0 >= arl0) = 1 - p at the in-control
// mean (delta = 0) for reference value k: a guarantee that the in-control
// ARL is at least arl0 for all but a fraction p of Phase I samples
// (Gandy and Kvaloy 2013; Saleh et al. 2015).  Throws
// NoSolution (errors.h) when no h up to the engine's limit serves.
// Accuracy: h within 1e-8 relative; its estimate is that of the
// probability divided by dP/dh.
struct GuaranteedDesign {
    double h;
    double h_error_estimate;
    Estimate prob_at_least;  // P(CARL0 >= arl0) at that h
};
GuaranteedDesign guaranteed_h(Sides sides, double k, double arl0, const PhaseOne& phase1, double p,
                              double start = 0.0);

// The least m with P(CARL0 >= (1 - shortfall) arl0) >= 1 - p for the
// scheme, subgroups of size n, 0 <= shortfall < 1.  The probability rises
// with m towards 1 when the known-parameter ARL exceeds (1 - shortfall)
// arl0 (and falls towards 0 otherwise, which is refused); the search
// doubles m and then bisects.  Throws NoSolution (errors.h) when no m up
// to 1e9 serves.
struct PhaseOneSize {
    long long m;
    Estimate prob_at_least;  // at that m
};
PhaseOneSize phase1_size(const Scheme& scheme, double arl0, double shortfall, double p, int n, bool sigma_known,
                         double start = 0.0);

}  // namespace mobrelva_designer
