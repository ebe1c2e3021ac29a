// Crosier's CUSUM: ARLs, distribution, steady state and designs against
// R's spc, an independent Brook-Evans chain written here, the closed form
// at h = 0, the scheme's symmetry and a far finer grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "designer/sides/crosier_arl.h"
#include "designer/chain/crosier_operator.h"
#include "designer/design.h"
#include "designer/chain/chain_tail.h"
#include "designer/chain/discrete_chain.h"
#include "designer/model/errors.h"
#include "designer/run_length.h"
#include "designer/run_length_distribution.h"
#include "designer/steady_state.h"

namespace {

using mobrelva_designer::arl;
using mobrelva_designer::ArlValue;
using mobrelva_designer::Resolution;
using mobrelva_designer::Scheme;
using mobrelva_designer::Sides;

struct Case {
    double k, h, mean;
    double value;
};

// xcusum.arl(k, h, mean, sided = "Crosier", r = 60) of R's spc 0.6.7
// (Knoth's Nystrom solution), printed with 16 digits; they move by 1e-11
// with r.
const std::vector<Case> spc = {
    {0.5, 4, 0, 222.866329717946},    {0.5, 4, 0.5, 27.84853381543903},   {0.5, 4, 1, 8.451986004942109},
    {0.5, 5, 0, 623.4689194110111},   {0.5, 5, 1, 10.44518526197422},     {0.25, 8, 0, 573.6434255126978},
    {0.25, 8, 0.5, 29.7434364633974}, {1, 2.5, 0, 403.4015350126981},     {1, 2.5, 2, 3.247072671528149},
    {0, 3, 0, 13.08564906510005},     {0.5, 4, -0.75, 13.52567333876338}, {0.75, 3, 0.25, 122.6395130415637},
    {0.5, 10, 0, 94501.85347385034},  {0.1, 12, 0.2, 95.68345305017208},
};

TEST(DesignerCrosier, AgreesWithSpc) {
    double worst = 0;
    const Case* worst_case = &spc.front();
    for (const Case& c : spc) {
        const double value = arl({Sides::crosier, c.k, c.h}, c.mean).arl;
        const double error = std::fabs(value / c.value - 1);
        if (error > worst) {
            worst = error;
            worst_case = &c;
        }
    }
    std::printf("spc: %zu rows, worst k %g h %g mean %g: %.3e relative\n", spc.size(), worst_case->k, worst_case->h,
                worst_case->mean, worst);
    EXPECT_LE(worst, 1e-10);
}

// The Brook-Evans chain of Crosier's sum: 2t + 1 cells of width
// w = h / (t + 1/2) centred at j w, j = -t ... t, the centre cell holding the
// atom; a step from the centre of cell i lands in cell j with the
// probability that sign(Y)(|Y| - k) does, for Y ~ N(i w + mean, 1).  Its
// ARL and distribution have error O(w^2), which (9 L_181 - L_60) / 8
// removes to about 1e-7.
class BrookEvans {
public:
    BrookEvans(double k, double h, double mean, int t) : t_(t), n_(2 * t + 1), p_(static_cast<std::size_t>(n_) * n_) {
        const long double w = h / (t + 0.5L);
        auto cdf = [](long double x) { return 0.5L * std::erfc(-x / std::sqrt(2.0L)); };
        for (int i = 0; i < n_; ++i) {
            const long double c = (i - t) * w + mean;
            for (int j = 0; j < n_; ++j) {
                const int q = j - t;
                // The cell [(q - 1/2) w, (q + 1/2) w] of the sum is that of Y shifted by k away from 0.
                const long double upper = (q + 0.5L) * w + (q >= 0 ? k : -k) - c;
                const long double lower = (q - 0.5L) * w + (q > 0 ? k : -k) - c;
                p_[index(i, j)] = cdf(upper) - cdf(lower);
            }
        }
    }

    // The ARL from the cell `start` (0: the centre): (I - P) v = 1 by
    // Gaussian elimination.
    double arl(int start) const {
        std::vector<long double> a(p_.size()), v(n_, 1.0L);
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j) a[index(i, j)] = (i == j ? 1.0L : 0.0L) - p_[index(i, j)];
        for (int c = 0; c < n_; ++c)
            for (int r = c + 1; r < n_; ++r) {
                const long double f = a[index(r, c)] / a[index(c, c)];
                for (int j = c; j < n_; ++j) a[index(r, j)] -= f * a[index(c, j)];
                v[r] -= f * v[c];
            }
        for (int r = n_ - 1; r >= 0; --r) {
            long double s = v[r];
            for (int j = r + 1; j < n_; ++j) s -= a[index(r, j)] * v[j];
            v[r] = s / a[index(r, r)];
        }
        return static_cast<double>(v[t_ + start]);
    }

    // P(RL <= m) from the cell `start` for m = 0 ... steps: U_m = P U_{m-1}.
    std::vector<double> cdf(int start, int steps) const {
        std::vector<long double> u(n_, 1.0L), next(n_);
        std::vector<double> out = {0.0};
        for (int m = 1; m <= steps; ++m) {
            for (int i = 0; i < n_; ++i) {
                long double s = 0;
                for (int j = 0; j < n_; ++j) s += p_[index(i, j)] * u[j];
                next[i] = s;
            }
            u.swap(next);
            out.push_back(static_cast<double>(1.0L - u[t_ + start]));
        }
        return out;
    }

private:
    std::size_t index(int i, int j) const { return static_cast<std::size_t>(i) * n_ + j; }
    int t_, n_;
    std::vector<long double> p_;
};

double extrapolate(double coarse, double fine) { return (9 * fine - coarse) / 8; }

TEST(DesignerCrosier, AgreesWithExtrapolatedBrookEvansChain) {
    struct Start {
        double k, h, mean;
        int cell;  // the head start, in cells of the coarse chain (three of the fine one's)
    };
    // Head starts of both signs, on cell centres of both chains.  R's spc
    // gives other values for Crosier's head starts (405.86 at k 0.5, h 4,
    // mean 0 from 2, far above the zero state's 222.87); a simulation of
    // 1e6 runs gives 211.82 +- 0.22 there, as the engine's 211.5621.
    const std::vector<Start> cases = {{0.5, 4, 0, 0},   {0.25, 8, 0.5, 0}, {1, 2.5, 0, 0},   {0, 3, 0, 0},
                                      {0.5, 4, 0, 30},  {0.5, 4, 0, -30},  {0.5, 4, 1, -45}, {0.5, 5, 0.75, 20}};
    double worst = 0;
    for (const Start& c : cases) {
        const double coarse = BrookEvans(c.k, c.h, c.mean, 60).arl(c.cell);
        const double fine = BrookEvans(c.k, c.h, c.mean, 181).arl(3 * c.cell);
        const double extrapolated = extrapolate(coarse, fine);
        const double engine = arl({Sides::crosier, c.k, c.h}, c.mean, c.cell * c.h / 60.5).arl;
        worst = std::max(worst, std::fabs(engine / extrapolated - 1));
    }
    std::printf("Brook-Evans, extrapolated: worst relative difference %.2e\n", worst);
    EXPECT_LE(worst, 1e-6);
}

TEST(DesignerCrosier, DistributionAndQuantilesAgreeWithBrookEvansChain) {
    // P(RL <= n) within 1e-6 of the extrapolated chain over the first 400
    // steps, and each quantile the least n whose extrapolated P(RL <= n)
    // reaches p, where that P lies farther than 1e-5 from p.
    struct Start {
        double k, h, mean;
        int cell;
    };
    const std::vector<Start> cases = {{0.5, 4, 0, 0}, {0.5, 4, 0.5, -30}, {0.25, 6, 1, 20}};
    const std::vector<double> ps = {0.05, 0.25, 0.5, 0.75, 0.9, 0.99};
    constexpr int steps = 400;
    double worst = 0;
    int quantiles_compared = 0;
    for (const Start& c : cases) {
        const Scheme s{Sides::crosier, c.k, c.h};
        const double start = c.cell * c.h / 60.5;
        const std::vector<double> coarse = BrookEvans(c.k, c.h, c.mean, 60).cdf(c.cell, steps);
        const std::vector<double> fine = BrookEvans(c.k, c.h, c.mean, 181).cdf(3 * c.cell, steps);
        std::vector<double> truth(steps + 1);
        for (int m = 0; m <= steps; ++m) truth[m] = extrapolate(coarse[m], fine[m]);
        for (int m : {1, 2, 5, 17, 60, 150, 400})
            worst = std::max(worst, std::fabs(mobrelva_designer::run_length_cdf(s, c.mean, m, start) - truth[m]));
        const std::vector<std::optional<long long>> q = mobrelva_designer::run_length_quantiles(s, c.mean, ps, start);
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const auto reached = std::find_if(truth.begin(), truth.end(), [&](double f) { return f >= ps[i]; });
            if (reached == truth.end()) continue;
            const long long expected = reached - truth.begin();
            if (std::fabs(truth[expected] - ps[i]) < 1e-5 || std::fabs(truth[expected - 1] - ps[i]) < 1e-5) continue;
            EXPECT_EQ(q[i], std::optional<long long>(expected)) << "k " << c.k << " h " << c.h << " mean " << c.mean << " p " << ps[i];
            ++quantiles_compared;
        }
    }
    std::printf("distribution: worst absolute difference %.2e; %d quantiles compared\n", worst, quantiles_compared);
    EXPECT_LE(worst, 1e-6);
    EXPECT_GE(quantiles_compared, 12);
}

TEST(DesignerCrosier, ZeroDecisionIntervalAndSymmetry) {
    // h = 0: every observation beyond +-k signals, 1 / P(|mean + Z| > k).
    // And L(s; mean) = L(-s; -mean): the two halves of the kernel mirror
    // each other.
    double worst_h0 = 0, worst_mirror = 0;
    for (double k : {0.0, 0.5, 1.5, 3.0})
        for (double mean : {-2.0, 0.0, 0.7, 3.0}) {
            const long double p =
                0.5L * std::erfc((k - mean) / std::sqrt(2.0L)) + 0.5L * std::erfc((k + mean) / std::sqrt(2.0L));
            const ArlValue zero_h = arl({Sides::crosier, k, 0.0}, mean);
            const double e = static_cast<double>(std::fabs(zero_h.arl * p - 1));
            worst_h0 = std::max(worst_h0, e);
            EXPECT_GE(zero_h.error_estimate, e * zero_h.arl) << "k " << k << " mean " << mean;
            for (double start : {0.0, 1.3, -3.9}) {
                const double a = arl({Sides::crosier, k, 4.0}, mean, start).arl;
                const double b = arl({Sides::crosier, k, 4.0}, -mean, -start).arl;
                worst_mirror = std::max(worst_mirror, std::fabs(a / b - 1));
            }
        }
    std::printf("h = 0: worst relative error %.2e; mirror images: worst relative difference %.2e\n", worst_h0,
                worst_mirror);
    EXPECT_LE(worst_h0, 1e-14);
    EXPECT_LE(worst_mirror, 1e-13);
}

TEST(DesignerCrosier, ConvergesAndEstimatesItsErrorAgainstAFarFinerGrid) {
    // The far finer grid: on each half four times the panels of the
    // engine's grids, of 40 nodes each, about four times the check grid's
    // nodes.
    double worst_error = 0, worst_under = 0;
    int cases = 0;
    for (double h : {1.0, 5.0, 12.0, 30.0, 45.0})
        for (double k : {0.0, 0.5, 2.0})
            for (double mean : {-1.0, 0.0, 0.4, 3.0})
                for (double start_fraction : {0.0, 0.6, -0.95}) {
                    const double start = start_fraction * h;
                    const ArlValue v = arl({Sides::crosier, k, h}, mean, start);
                    if (!(v.arl < 1e12)) continue;
                    const int panels = 4 * static_cast<int>(std::ceil(h / 20));
                    mobrelva_designer::CrosierOperator fine(mobrelva_designer::make_panel_grid(h, panels, 40), mean, k);
                    fine.factor();
                    const std::vector<double> u = fine.solve(std::vector<double>(fine.nodes() + 1, 1.0));
                    const double reference = start == 0 ? u.back() : extend(fine.step_row(start), u, 1.0);
                    const double actual = std::fabs(v.arl - reference);
                    worst_error = std::max(worst_error, actual / reference);
                    worst_under = std::max(worst_under, actual / v.error_estimate);
                    ++cases;
                }
    std::printf("%d cases: worst relative error %.2e, actual / estimate %.2f\n", cases, worst_error, worst_under);
    EXPECT_LE(worst_error, 1e-10);
    EXPECT_LE(worst_under, 1.0);
}

// The steady-state ARL on four panels of `order` nodes on each half.
double fine_steady_state(double k, double h, double mean, double in_control_mean, int order) {
    const mobrelva_designer::Grid half = mobrelva_designer::make_panel_grid(h, 4, order);
    const mobrelva_designer::CrosierOperator in_control(half, in_control_mean, k);
    const mobrelva_designer::ChainTail pi =
        mobrelva_designer::chain_tail(mobrelva_designer::banded_chain(in_control, mobrelva_designer::StepRow{}));
    mobrelva_designer::CrosierOperator out_of_control(half, mean, k);
    out_of_control.factor();
    double bound = 0;
    return mobrelva_designer::steady_state_average(pi, out_of_control, bound);
}

TEST(DesignerCrosier, SteadyStateAgreesWithSpcAndAFarFinerGrid) {
    // xcusum.ad(k, h, mean, mu0, sided = "Crosier", r = 60) of R's spc
    // 0.6.7, where its values have converged in r (k > 0; at k = 0 they
    // move by 1e-9 from r = 60 to 150).
    struct SteadyCase {
        double k, h, mean, in_control_mean, value;
    };
    const std::vector<SteadyCase> spc_steady = {
        {0.5, 4, 1, 0, 8.226337913639496},    {0.5, 4, 0.5, 0, 27.13358924304539},  {0.5, 4, 0, 0, 219.1198671109659},
        {0.25, 8, 0.5, 0, 28.68597918971449}, {1, 2.5, 2, 0, 3.222075393970335},    {0.5, 4, 1, 0.5, 6.541099595090045},
        {0.5, 4, 0, -1.5, 179.5581995388612},
    };
    double worst_spc = 0;
    for (const SteadyCase& c : spc_steady) {
        const Scheme s{Sides::crosier, c.k, c.h};
        const double value = mobrelva_designer::steady_state_arl(s, c.mean, c.in_control_mean).arl;
        worst_spc = std::max(worst_spc, std::fabs(value / c.value - 1));
    }
    // Convergence where the iteration ends at its rounding floor (h = 40:
    // ARL0 near 1e17), at k = 0, at an in-control ARL near 1.04 (every
    // eigenvalue near 0) and with the chart in control above the shift.
    const std::vector<SteadyCase> converging = {
        {0.5, 40, 1, 0, 0},  {0.25, 20, 0.5, 0, 0}, {0, 3, 1, 0, 0},
        {0.5, 4, 1, 3, 0},   {0.5, 4, 1.5, 1, 0},   {1, 6, -1, 0.5, 0}};
    double worst_fine = 0, worst_under = 0;
    for (const SteadyCase& c : converging) {
        const ArlValue v = mobrelva_designer::steady_state_arl({Sides::crosier, c.k, c.h}, c.mean, c.in_control_mean);
        const double fine = fine_steady_state(c.k, c.h, c.mean, c.in_control_mean, 50);
        worst_fine = std::max(worst_fine, std::fabs(v.arl / fine - 1));
        worst_under = std::max(worst_under, std::fabs(v.arl - fine) / v.error_estimate);
    }
    std::printf("steady state: spc worst relative difference %.2e; finer grid %.2e, actual / estimate %.2f\n",
                worst_spc, worst_fine, worst_under);
    EXPECT_LE(worst_spc, 1e-10);
    EXPECT_LE(worst_fine, 1e-10);
    EXPECT_LE(worst_under, 1.0);
    // In control at 30 every run ends at once, and the distribution of the
    // rare survivors gathers in a layer at an end of [-h, h] that no grid
    // here resolves (four panels of 20, 40 and 60 nodes give 1.91980,
    // 1.91991, 1.91995): refused, not reported.
    EXPECT_THROW(mobrelva_designer::steady_state_arl({Sides::crosier, 0.5, 4}, 1, 30), mobrelva_designer::Unresolved);
}

TEST(DesignerCrosier, DecisionIntervalForKAndBack) {
    // h for k against xcusum.crit(k, arl0, sided = "Crosier") of R's spc
    // 0.6.7 (from 0), and k for that h back to k, from 0 and from head starts.
    struct DesignCase {
        double k, arl0, start, h;  // h: spc's, or 0 where spc has no head starts
    };
    const std::vector<DesignCase> cases = {
        {0.5, 500, 0, 4.7836672200067}, {0.25, 1000, 0, 9.05978939198458}, {1, 370, 0, 2.45751691284986},
        {0.75, 2000, 0, 4.33195321197213}, {0.5, 370, -2, 0}, {0.5, 100, 3, 0}};
    double worst_h = 0, worst_k = 0;
    for (const DesignCase& c : cases) {
        const double h = mobrelva_designer::h_for_k(Sides::crosier, c.k, 0, c.arl0, c.start);
        if (c.h > 0) worst_h = std::max(worst_h, std::fabs(h / c.h - 1));
        const double k = mobrelva_designer::k_for_h(Sides::crosier, h, 0, c.arl0, c.start);
        worst_k = std::max(worst_k, std::fabs(k - c.k));
    }
    std::printf("design: h against spc %.2e relative, k back %.2e\n", worst_h, worst_k);
    EXPECT_LE(worst_h, 1e-10);
    EXPECT_LE(worst_k, 1e-10);
    // No k >= 0 gives an in-control ARL below the one of k = 0.
    EXPECT_THROW(mobrelva_designer::k_for_h(Sides::crosier, 8, 0, 20, 0), mobrelva_designer::NoSolution);
}

TEST(DesignerCrosier, DesignsForTwoRequirements) {
    // ARL 500 at 0 and 11 at 1: two schemes, whose ARLs by spc's
    // xcusum.arl(k, h, mean, sided = "Crosier") are 500 and 11 to 2e-12.
    const mobrelva_designer::DesignResult two = mobrelva_designer::design({Sides::crosier, 0, 1, 500, 11});
    ASSERT_EQ(two.schemes.size(), 2u);
    const double spc_verified[2][2] = {{0.7241115878702926, 3.5214453826408505},
                                       {0.2617716861453851, 7.523449807052618}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(two.schemes[i].k, spc_verified[i][0], 1e-9);
        EXPECT_NEAR(two.schemes[i].h, spc_verified[i][1], 1e-9);
    }
    // A small shift: the curve stops where k reaches 0 (k >= 0 all along).
    const mobrelva_designer::DesignResult small = mobrelva_designer::design({Sides::crosier, 0, 0.02, 1000, 900});
    const double end = mobrelva_designer::h_for_k(Sides::crosier, 0, 0, 1000);
    ASSERT_FALSE(small.schemes.empty());
    for (const mobrelva_designer::DesignPoint& p : small.schemes) {
        EXPECT_GE(p.k, 0);
        EXPECT_LE(p.h, end);
        EXPECT_NEAR(p.arl_mu0, 1000, 1e-6);
        EXPECT_NEAR(p.arl_mu1, 900, 1e-6);
    }
    EXPECT_GE(small.minimum.k, 0);
    EXPECT_LE(small.minimum.arl_mu1, 900);
}

TEST(DesignerCrosier, InvalidArgumentsThrow) {
    const std::vector<std::function<void()>> calls = {
        [] { arl({Sides::crosier, -0.1, 4}, 0); },
        [] { arl({Sides::crosier, 0.5, 4}, 0, 4); },
        [] { arl({Sides::crosier, 0.5, 4}, 0, -4.5); },
        [] { arl({Sides::crosier, 0.5, 0}, 0, 0.1); },
        [] { mobrelva_designer::h_for_k(Sides::crosier, -0.5, 0, 500, 0); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), mobrelva_designer::ArgumentError) << "call " << i;
}

}  // namespace
