// The CARL's tail probabilities and quantiles (carl_distribution.h does the
// quadrature).
//
// Method for a quantile: P(CARL >= q) falls with q from 1 at q = 1, and the
// CARL's law is continuous, so P(CARL <= q) = p is the root of
// G(x) = P(CARL >= e^x) - (1 - p), bracketed from the known-parameter ARL
// by steps in x that double, and found by Brent's method (the roots in Z
// of each step start from those of the last).  Its error estimate is that
// of G at the root divided by G's slope there.
#include "designer/phase1/estimated_parameters.h"
#include "designer/kernel/difference_table.h"

#include <algorithm>
#include <cmath>

#include "designer/model/arguments.h"
#include "designer/model/errors.h"
#include "designer/phase1/carl_distribution.h"
#include "designer/numeric/root_finding.h"
#include "designer/run_length.h"

namespace mobrelva_designer {

namespace {

constexpr double log_q_tolerance = 1e-11;

Estimate quantile(CarlDistribution& d, double known_arl, double p) {
    const double target = 1.0 - p;
    std::vector<double> xs, gs;
    auto g = [&](double x) {
        const double value = d.at_least(std::exp(x)) - target;
        xs.push_back(x);
        gs.push_back(value);
        return value;
    };
    // G(0) = p > 0: the least CARL is 1.
    double a = std::log(std::max(known_arl, 1.0 + 1e-9)), fa = g(a), step = 0.5;
    double b = a, fb = fa;
    for (int i = 0; i < 200 && (fb > 0) == (fa > 0) && fb != 0; ++i) {
        b = fa > 0 ? a + step : std::max(0.0, a - step);
        fb = b == 0 ? p : g(b);
        if ((fb > 0) != (fa > 0) || fb == 0) break;
        a = b;
        fa = fb;
        step *= 2;
        if (b > 700) throw Unresolved("carl_quantiles", "the quantile lies beyond the double range");
    }
    const double x = brent_root(g, a, fa, b, fb, log_q_tolerance, log_q_tolerance);
    // Slope of G from the two evaluations nearest the root.
    std::size_t i0 = 0, i1 = 0;
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (std::fabs(xs[i] - x) < std::fabs(xs[i0] - x)) i0 = i;
    double best = -1;
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (xs[i] != xs[i0] && (best < 0 || std::fabs(xs[i] - x) < best)) {
            best = std::fabs(xs[i] - x);
            i1 = i;
        }
    double slope = best < 0 ? 0.0 : std::fabs((gs[i1] - gs[i0]) / (xs[i1] - xs[i0]));
    if (slope == 0) {
        // The first guess was the root (the median with sigma known is the
        // known-parameter ARL): one evaluation beside it.
        const double beside = x + 1e-6;
        slope = std::fabs((g(beside) - gs[i0]) / (beside - xs[i0]));
    }
    const double q = std::exp(x);
    const Estimate at = d.at_least_estimate(q);
    const double dx = slope > 0 ? (at.error_estimate + std::fabs(at.value - target)) / slope
                                : std::numeric_limits<double>::infinity();
    return {q, q * (std::expm1(dx) + 2.0 * log_q_tolerance)};
}

}  // namespace

Estimate carl_prob_at_least(const Scheme& scheme, double mean, double start, const PhaseOne& phase1, double a) {
    const EngineCall call(TablePolicy::evaluation);
    require_carl_arguments("carl_prob_at_least", scheme, mean, start, phase1);
    require_arl_target("carl_prob_at_least", "a", a);
    CarlDistribution d(scheme, mean, start, phase1);
    return d.at_least_estimate(a);
}

std::vector<Estimate> carl_quantiles(const Scheme& scheme, double mean, double start, const PhaseOne& phase1,
                                     const std::vector<double>& ps) {
    const EngineCall call(TablePolicy::evaluation);
    require_carl_arguments("carl_quantiles", scheme, mean, start, phase1);
    for (double p : ps) require_probability("carl_quantiles", "p", p);
    CarlDistribution d(scheme, mean, start, phase1);
    const double known = arl(scheme, mean, start).arl;
    std::vector<Estimate> out;
    for (double p : ps) out.push_back(quantile(d, known, p));
    return out;
}

}  // namespace mobrelva_designer
