// The mean and standard deviation of the CARL over Phase I samples.
//
// Method: E[CARL^j] = E_W E_Z[L_W(delta - Z / sqrt m)^j], j = 1, 2, by a
// product rule: Gauss-Legendre over W's Wilson-Hilferty variable
// (sigma_ratio.h) outside, and inside composite Gauss-Legendre panels of
// width 2.5 in Z against phi(z).  A one-sided CARL grows with Z about as
// exp(beta Z), beta = 2 (hW + 1.5) / sqrt m, while the drift below k is
// moderate (Siegmund 1985: the ARL at drift d grows as exp(2 |d| (h +
// 1.166))), and faster far below it, as exp((h + |d|)^2 / 2), where only
// one observation beyond h can signal; the panels cover [-9.5, 2 beta +
// 9.5] and go on beyond while their last still holds a share of a moment
// (for small m the peak of L^2 phi lies far out, and at m = 2 with sigma
// known E[CARL^2] is infinite).  For a two-sided CARL, which is largest at
// mu = 0, they cover 9.5 around [0, sqrt m delta].  The variance is
// E[C^2] - E[C]^2 from the same nodes.
//
// The large-W tail: with the CARL growing as exp(c W^2) and the density
// falling as exp(-nu W^2 / 2), the integrand peaks beyond the bulk of W
// when c is close to nu / 2, and E[CARL] is infinite when c >= nu / 2.
// Panels of s beyond 9 are added, up to s = 27, while the last one still
// holds more than a tenth of the tolerance of a moment.
//
// Error estimate: the product of the fine rules (48 in W, 16 per panel;
// 24 per tail panel) against that of the coarse ones (40, 12; 16), plus the
// largest relative error of the ARLs used, plus the last tail panel's share.
// A moment whose tail has not closed by s = 27 (or in Z within 40 beyond
// its first range), or whose estimate exceeds 1e-6 relative, is reported
// as not computable, with the reason.
#include "designer/kernel/difference_table.h"
#include "designer/phase1/estimated_parameters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "designer/phase1/carl_distribution.h"
#include "designer/numeric/legendre_rule.h"
#include "designer/numeric/normal.h"
#include "designer/run_length.h"
#include "designer/phase1/sigma_ratio.h"

namespace mobrelva_designer {

namespace {

constexpr double z_reach = 9.5;
constexpr double panel_width = 2.5;
constexpr int fine_z_order = 16, coarse_z_order = 12;
// The large-W tail beyond s = 9 in panels of this width, as long as a panel
// still holds more than moment_tolerance / 10 of a moment, up to s = 27.
constexpr double tail_panel = 6.0;
constexpr int tail_panels = 3;
constexpr int tail_fine_order = 24, tail_coarse_order = 16;
constexpr double moment_tolerance = 1e-6;
// A one-sided CARL's tail in Z goes on in panels of panel_width while the
// last holds more than this share of a moment at its W (beyond its peak the
// integrand falls faster than geometrically, so the rest holds less), for
// at most z_tail_panels panels (Z up to 40 beyond the first range).
constexpr double z_tail_share = 1e-10;
constexpr int z_tail_panels = 16;

struct Moments {
    double first = 0, second = 0;
    double relative_error = 0;  // the largest of the ARLs used
    bool overflow = false;      // a CARL beyond the double range, or beyond what the engine evaluates
    bool second_overflow = false;
    bool first_open = false, second_open = false;  // the moment's tail in Z did not close
};

class MomentRules {
public:
    MomentRules(const Scheme& scheme, double mean, double start, const PhaseOne& phase1)
        : scheme_(scheme), mean_(mean), start_(start), sqrt_m_(std::sqrt(static_cast<double>(phase1.m))) {}

    // E_Z[L^j] at W = w, with `weight`, added to `sum`: the panels over the
    // range in Z, then for a one-sided CARL the panels beyond while the last
    // one still holds a share of a moment at this w.
    void add_w(double w, double weight, int z_order, Moments& sum) const {
        const Scheme s{scheme_.sides, scheme_.k * w, scheme_.h * w};
        if (s.h > max_decision_interval) {
            sum.overflow = sum.second_overflow = true;
            return;
        }
        double lo = -z_reach, hi = z_reach;
        if (scheme_.sides == Sides::one) {
            hi += 4.0 * (scheme_.h * w + 1.5) / sqrt_m_;
        } else {
            lo += std::min(0.0, sqrt_m_ * mean_);
            hi += std::max(0.0, sqrt_m_ * mean_);
        }
        const int panels = std::max(1, static_cast<int>(std::ceil((hi - lo) / panel_width)));
        const double width = (hi - lo) / panels;
        Moments at_w, last;
        for (int p = 0; p < panels && !sum.overflow; ++p) {
            last = {};
            add_panel(s, w, lo + width * p, width, weight, z_order, sum, last);
            at_w.first += last.first;
            at_w.second += last.second;
        }
        if (scheme_.sides == Sides::one) add_z_tail(s, w, hi, weight, z_order, sum, at_w, last);
    }

private:
    // One panel of [from, from + width] in Z: its terms added to `sum` and
    // to `panel`.  A CARL beyond the double range, or without a digit, ends
    // the sums as overflowed.
    void add_panel(const Scheme& s, double w, double from, double width, double weight, int z_order, Moments& sum,
                   Moments& panel) const {
        const LegendreRule& g = legendre_rule(z_order);
        for (int i = 0; i < z_order; ++i) {
            const double z = from + 0.5 * width * (g.nodes[i] + 1.0);
            const double zw = 0.5 * width * g.weights[i] * normal_density(z) * weight;
            const ArlValue v = arl(s, mean_ - z / sqrt_m_, start_ * w);
            if (!(v.arl <= std::numeric_limits<double>::max()) || !(v.error_estimate < v.arl)) {
                sum.overflow = sum.second_overflow = true;
                return;
            }
            const double square = v.arl * v.arl;
            sum.first += zw * v.arl;
            panel.first += zw * v.arl;
            if (square <= std::numeric_limits<double>::max()) {
                sum.second += zw * square;
                panel.second += zw * square;
            } else {
                sum.second_overflow = true;
            }
            sum.relative_error = std::max(sum.relative_error, v.error_estimate / v.arl);
        }
    }

    // A one-sided CARL grows with Z faster than any exponential: far below
    // k the chart signals only by one observation beyond h + k - X, so the
    // ARL at drift d grows as exp((h + |d|)^2 / 2), and L^j phi(z) behaves
    // as exp(j h z / sqrt m + z^2 (j / m - 1) / 2): its peak lies far out
    // for small m, and E[CARL^2] is infinite at m = 2 with sigma known.
    // Panels beyond `hi` while the last holds more than z_tail_share of a
    // moment at this w; a moment that still has such a share after
    // z_tail_panels is open (not computable, maybe infinite).
    void add_z_tail(const Scheme& s, double w, double hi, double weight, int z_order, Moments& sum, Moments& at_w,
                    Moments last) const {
        auto matters = [&](const Moments& panel, bool second) {
            return second ? !sum.second_overflow && panel.second > z_tail_share * at_w.second
                          : panel.first > z_tail_share * at_w.first;
        };
        for (int i = 0; i < z_tail_panels && !sum.overflow && (matters(last, false) || matters(last, true)); ++i) {
            last = {};
            add_panel(s, w, hi + panel_width * i, panel_width, weight, z_order, sum, last);
            at_w.first += last.first;
            at_w.second += last.second;
        }
        if (sum.overflow) return;
        if (matters(last, false)) sum.first_open = true;
        if (matters(last, true)) sum.second_open = true;
    }

    Scheme scheme_;
    double mean_, start_, sqrt_m_;
};

Moments over_w(const MomentRules& rules, const std::vector<SigmaRatio::Node>& nodes, int z_order) {
    Moments sum;
    for (const SigmaRatio::Node& n : nodes)
        if (!sum.overflow) rules.add_w(n.w, n.weight, z_order, sum);
    return sum;
}

// One moment's sums over the rules: the fine and the coarse value, the last
// tail panel's share, and whether a CARL (or its square) it needed lay
// beyond the double range.
struct MomentSums {
    double fine = 0, coarse = 0, last_tail = 0;
    bool open = false, overflow = false;
    bool z_open = false;  // its tail in Z did not close (small m, where the moment may be infinite)

    // A tail panel of W, while the moment is still open to it.
    void take(double fine_panel, double coarse_panel, bool panel_overflow) {
        if (!open || overflow) return;
        if (panel_overflow) {
            overflow = true;
            return;
        }
        fine += fine_panel;
        coarse += coarse_panel;
        last_tail = fine_panel;
        open = fine_panel > 0.1 * moment_tolerance * fine;
    }

    // Its error estimate: the rules' difference, the last tail panel, and
    // the ARLs' own error, to the moment's power.
    double error(double power, double relative_error) const {
        return std::fabs(fine - coarse) + last_tail + power * relative_error * fine;
    }
};

struct MomentTotals {
    MomentSums first, second;
    double relative_error = 0;  // the largest of the ARLs used
};

// Both moments at W = 1 (sigma known) or over the bulk of W.
MomentTotals bulk_sums(const MomentRules& rules, const std::optional<SigmaRatio>& r) {
    Moments fine, coarse;
    if (!r) {
        rules.add_w(1.0, 1.0, fine_z_order, fine);
        rules.add_w(1.0, 1.0, coarse_z_order, coarse);
    } else {
        const bool root = r->w_at(r->s_low()) == 0;
        fine = over_w(rules, r->rule(r->s_low(), r->s_high(), carl_fine_order, root), fine_z_order);
        coarse = over_w(rules, r->rule(r->s_low(), r->s_high(), carl_coarse_order, root), coarse_z_order);
    }
    MomentTotals t;
    t.relative_error = fine.relative_error;
    t.first = {fine.first, coarse.first, 0, r.has_value(), fine.overflow || coarse.overflow,
               fine.first_open || coarse.first_open};
    t.second = {fine.second, coarse.second, 0, r.has_value(),
                t.first.overflow || fine.second_overflow || coarse.second_overflow,
                fine.second_open || coarse.second_open};
    return t;
}

// The tail panels of W, each moment's while one still matters to it; a
// CARL beyond the double range in a panel that only the second moment
// needs leaves the mean alone.
void add_w_tail(const MomentRules& rules, const SigmaRatio& r, MomentTotals& t) {
    MomentSums& first = t.first;
    MomentSums& second = t.second;
    for (int i = 0; i < tail_panels && ((first.open && !first.overflow) || (second.open && !second.overflow)); ++i) {
        const double a = r.s_high() + i * tail_panel;
        const Moments f = over_w(rules, r.rule(a, a + tail_panel, tail_fine_order), fine_z_order);
        const Moments c = over_w(rules, r.rule(a, a + tail_panel, tail_coarse_order), coarse_z_order);
        t.relative_error = std::max(t.relative_error, f.relative_error);
        first.take(f.first, c.first, f.overflow || c.overflow);
        second.take(f.second, c.second, f.overflow || c.overflow || f.second_overflow || c.second_overflow);
        first.z_open = first.z_open || f.first_open || c.first_open;
        second.z_open = second.z_open || f.second_open || c.second_open;
    }
}

// Why a moment is not given: the users' note.
std::string why_not(const MomentSums& m, const char* what) {
    if (m.overflow)
        return std::string("not computable: CARLs of some Phase I samples") +
               (std::string(what) == "mean" ? "" : ", squared,") +
               " lie beyond the double range or the engine's limit of h; the " + what + " may be infinite";
    if (m.open)
        return std::string("not computable to 1e-6: Phase I samples with a large sigmahat carry too much of the ") +
               what + ", which may be infinite";
    if (m.z_open)
        return std::string("not computable to 1e-6: Phase I samples whose mu0hat lies far below mu0 carry too "
                           "much of the ") +
               what + ", which may be infinite";
    return std::string("not computable to 1e-6 by the quadrature");
}

bool closed(const MomentSums& m) { return !m.overflow && !m.open && !m.z_open; }

// The mean and the SDARL where their estimates meet the tolerance.
CarlMoments moments_of(const MomentTotals& t) {
    const MomentSums& first = t.first;
    const MomentSums& second = t.second;
    CarlMoments out;
    const double mean_error = first.error(1, t.relative_error);
    if (closed(first) && mean_error <= moment_tolerance * first.fine)
        out.mean = Estimate{first.fine, mean_error};
    else
        out.mean_note = why_not(first, "mean");
    const double variance = second.fine - first.fine * first.fine;
    const double variance_error = second.error(2, t.relative_error) + 2.0 * first.fine * mean_error;
    if (out.mean && closed(second) && variance > 0 && variance_error <= 2.0 * moment_tolerance * variance) {
        const double sd = std::sqrt(variance);
        out.sd = Estimate{sd, variance_error / (2.0 * sd)};
    } else {
        out.sd_note = out.mean ? why_not(second, "second moment E[CARL^2]") : "not computable without the mean";
    }
    return out;
}

}  // namespace

CarlMoments carl_moments(const Scheme& scheme, double mean, double start, const PhaseOne& phase1) {
    const EngineCall call(TablePolicy::evaluation);
    require_carl_arguments("carl_moments", scheme, mean, start, phase1);
    const MomentRules rules(scheme, mean, start, phase1);
    std::optional<SigmaRatio> r;
    if (!phase1.sigma_known) r.emplace(phase1.nu());
    MomentTotals totals = bulk_sums(rules, r);
    if (r) add_w_tail(rules, *r, totals);
    return moments_of(totals);
}

}  // namespace mobrelva_designer
