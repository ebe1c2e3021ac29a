// The mean and standard deviation of the CARL over Phase I samples.
//
// Method: E[CARL^j] = E_W E_Z[L_W(delta - Z / sqrt m)^j], j = 1, 2, by a
// product rule: Gauss-Legendre over W's Wilson-Hilferty variable
// (sigma_ratio.h) outside, and inside composite Gauss-Legendre panels of
// width 2.5 in Z against phi(z).  A one-sided CARL grows with Z about as
// exp(beta Z), beta = 2 (hW + 1.5) / sqrt m at most (the ARL at a drift
// d -> -inf grows as exp(2 |d| (h + 1.166)), Siegmund 1985), so
// L^j phi peaks below Z = j beta; the panels cover [-9.5, 2 beta + 9.5], and
// for a two-sided CARL, which is largest at mu = 0, 9.5 around [0, sqrt m
// delta].  The variance is E[C^2] - E[C]^2 from the same nodes.
//
// Error estimate: the product of the fine rules (48 in W, 16 per panel)
// against that of the coarse ones (32, 12), plus the largest relative
// error of the ARLs used, plus the share of the moment that lies in the
// large-W tail s in [9, 12] (16 more points).  A mean CARL that is infinite
// (E[CARL] diverges when the CARL grows as exp(c W^2) with c >= nu / 2)
// leaves a large share there, and a moment whose estimate exceeds 1e-6
// relative is reported as not computable.
#include "designer/difference_table.h"
#include "designer/estimated_parameters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "designer/carl_distribution.h"
#include "designer/legendre_rule.h"
#include "designer/normal.h"
#include "designer/run_length.h"
#include "designer/sigma_ratio.h"

namespace mobrelva_designer {

namespace {

constexpr double z_reach = 9.5;
constexpr double panel_width = 2.5;
constexpr int fine_z_order = 16, coarse_z_order = 12;
constexpr double tail_end = 12.0;
constexpr int tail_order = 16;
constexpr double moment_tolerance = 1e-6;

struct Moments {
    double first = 0, second = 0;
    double relative_error = 0;  // the largest of the ARLs used
    bool overflow = false;
};

class MomentRules {
public:
    MomentRules(const Scheme& scheme, double mean, double start, const PhaseOne& phase1)
        : scheme_(scheme), mean_(mean), start_(start), sqrt_m_(std::sqrt(static_cast<double>(phase1.m))) {}

    // E_Z[L^j] at W = w, with `weight`, added to `sum`.
    void add_w(double w, double weight, int z_order, Moments& sum) const {
        const Scheme s{scheme_.sides, scheme_.k * w, scheme_.h * w};
        double lo = -z_reach, hi = z_reach;
        if (scheme_.sides == Sides::one) {
            hi += 4.0 * (scheme_.h * w + 1.5) / sqrt_m_;
        } else {
            lo += std::min(0.0, sqrt_m_ * mean_);
            hi += std::max(0.0, sqrt_m_ * mean_);
        }
        const int panels = std::max(1, static_cast<int>(std::ceil((hi - lo) / panel_width)));
        const double width = (hi - lo) / panels;
        const LegendreRule& g = legendre_rule(z_order);
        for (int p = 0; p < panels; ++p)
            for (int i = 0; i < z_order; ++i) {
                const double z = lo + width * (p + 0.5 * (g.nodes[i] + 1.0));
                const double zw = 0.5 * width * g.weights[i] * normal_density(z) * weight;
                const ArlValue v = arl(s, mean_ - z / sqrt_m_, start_ * w);
                if (!(v.arl <= std::numeric_limits<double>::max()) || !(v.error_estimate < v.arl)) {
                    sum.overflow = true;
                    return;
                }
                sum.first += zw * v.arl;
                sum.second += zw * v.arl * v.arl;
                sum.relative_error = std::max(sum.relative_error, v.error_estimate / v.arl);
            }
    }

private:
    Scheme scheme_;
    double mean_, start_, sqrt_m_;
};

Moments over_w(const MomentRules& rules, const std::vector<SigmaRatio::Node>& nodes, int z_order) {
    Moments sum;
    for (const SigmaRatio::Node& n : nodes)
        if (!sum.overflow) rules.add_w(n.w, n.weight, z_order, sum);
    return sum;
}

}  // namespace

CarlMoments carl_moments(const Scheme& scheme, double mean, double start, const PhaseOne& phase1) {
    const EngineCall call(TablePolicy::evaluation);
    require_carl_arguments("carl_moments", scheme, mean, start, phase1);
    const MomentRules rules(scheme, mean, start, phase1);
    Moments fine, coarse, tail;
    if (phase1.sigma_known) {
        rules.add_w(1.0, 1.0, fine_z_order, fine);
        rules.add_w(1.0, 1.0, coarse_z_order, coarse);
    } else {
        const SigmaRatio r(phase1.nu());
        const bool root = r.w_at(r.s_low()) == 0;
        fine = over_w(rules, r.rule(r.s_low(), r.s_high(), carl_fine_order, root), fine_z_order);
        coarse = over_w(rules, r.rule(r.s_low(), r.s_high(), carl_coarse_order, root), coarse_z_order);
        tail = over_w(rules, r.rule(r.s_high(), tail_end, tail_order), fine_z_order);
    }
    CarlMoments out;
    if (fine.overflow || coarse.overflow || tail.overflow) {
        out.mean_note = out.sd_note = "not computable: CARLs of some Phase I samples lie beyond the double range, and "
                                      "the mean may be infinite";
        return out;
    }
    const double mean_error = std::fabs(fine.first - coarse.first) + tail.first +
                              std::max(fine.relative_error, tail.relative_error) * fine.first;
    const double second_error = std::fabs(fine.second - coarse.second) + tail.second +
                                2.0 * std::max(fine.relative_error, tail.relative_error) * fine.second;
    if (mean_error <= moment_tolerance * fine.first) {
        out.mean = Estimate{fine.first, mean_error};
    } else {
        out.mean_note = tail.first > 0.1 * mean_error
                            ? "not computable to 1e-6: Phase I samples with a large sigmahat carry too much of "
                              "the mean, which may be infinite"
                            : "not computable to 1e-6 by the quadrature";
    }
    const double variance = fine.second - fine.first * fine.first;
    const double variance_error = second_error + 2.0 * fine.first * mean_error;
    if (variance > 0 && variance_error <= 2.0 * moment_tolerance * variance) {
        const double sd = std::sqrt(variance);
        out.sd = Estimate{sd, variance_error / (2.0 * sd)};
    } else {
        out.sd_note = tail.second > 0.1 * second_error
                          ? "not computable to 1e-6: Phase I samples with a large sigmahat carry too much of "
                            "E[CARL^2], which may be infinite"
                          : "not computable to 1e-6 by the quadrature";
    }
    return out;
}

}  // namespace mobrelva_designer
