#include "designer/joint/joint_chain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "designer/chain/chain_tail.h"
#include "designer/joint/joint_arl.h"
#include "designer/model/unresolved.h"

namespace mobrelva_designer {

namespace {

// The most multiplications a distribution or a quasi-stationary law may
// take (a few seconds); beyond, the value is refused as unresolved.
constexpr double max_work = 4e9;

// The hazard has settled when successive values agree to this (relative):
// the survival vector is then the Perron vector to far below 1e-12.
constexpr double settled = 1e-13;

constexpr double largest_quantile = 9.2e18;  // below 2^63

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

std::vector<double> starts_of(double start_upper, double start_lower) {
    if (start_upper == 0 && start_lower == 0) return {};
    return {start_upper + start_lower};
}

}  // namespace

// P(RL > n) and P(RL <= n) for n = 0, 1, ... from the start, the hazard
// P(RL = n + 1) / P(RL > n), and the geometric tail once it settles.
class JointDistribution::Survival {
public:
    explicit Survival(const JointChain& chain)
        : chain_(chain), ones_(chain.states(), 1.0), signals_(chain.signal()) {
        survival_.push_back(1.0);
        cdf_.push_back(0.0);
        survival_.push_back(std::accumulate(chain.start_row().begin(), chain.start_row().end(), 0.0));
        cdf_.push_back(chain.start_signal());
    }

    // Advances to n (or until the tail settles); false when the work cap is
    // reached first.
    bool reach(long long n) {
        const double step_work = 2.0 * static_cast<double>(chain_.entries());  // two products per step
        while (!settled_ && static_cast<long long>(survival_.size()) <= n) {
            if (static_cast<double>(survival_.size()) * step_work > max_work) return false;
            // P(RL = m + 1) = r K^{m-1} s, P(RL > m + 1) = r K^m 1, m = size - 1.
            const double next_death = dot(chain_.start_row(), signals_);
            ones_ = chain_.apply(ones_);
            signals_ = chain_.apply(signals_);
            const double last = survival_.back();
            const double hazard = last > 0 ? next_death / last : 0;
            survival_.push_back(dot(chain_.start_row(), ones_));
            cdf_.push_back(cdf_.back() + next_death);
            if (last > 0 && std::fabs(hazard - hazard_) <= settled * hazard && hazard > 0) settled_ = true;
            hazard_ = hazard;
            if (last == 0) settled_ = true;
        }
        return true;
    }

    bool is_settled() const { return settled_; }
    long long last() const { return static_cast<long long>(survival_.size()) - 1; }

    // P(RL <= n), the smaller tail formed directly.
    double cdf(long long n) const {
        if (n <= last()) return cdf_[n] <= 0.5 ? cdf_[n] : 1.0 - survival_[n];
        return 1.0 - tail(n);
    }
    double survival(long long n) const { return n <= last() ? survival_[n] : tail(n); }
    double tail(long long n) const {
        const double s = survival_.back();
        if (s == 0) return 0;
        return s * tail_power(hazard_, static_cast<double>(n - last()));
    }

    // The least n with P(RL <= n) >= p.
    std::optional<long long> quantile(double p) const {
        for (long long n = 0; n <= last(); ++n)
            if (p <= 0.5 ? cdf_[n] >= p : survival_[n] <= 1.0 - p) return n;
        if (!settled_) return std::nullopt;
        if (survival_.back() == 0 || hazard_ == 0) return std::nullopt;
        // S_m (1 - h)^j <= 1 - p from j = log((1 - p) / S_m) / log1p(-h).
        const double x = std::log((1.0 - p) / survival_.back()) / std::log1p(-hazard_);
        // The hazard and the logarithms hold about 1e-13 relative: beyond
        // that uncertainty reaching half a step, n is not resolved.
        if (!(x >= 0) || x * 1e-13 >= 0.5 || x + static_cast<double>(last()) > largest_quantile) return std::nullopt;
        return last() + static_cast<long long>(std::ceil(x));
    }

private:
    const JointChain& chain_;
    std::vector<double> ones_, signals_;
    std::vector<double> survival_, cdf_;
    double hazard_ = -1;
    bool settled_ = false;
};


JointChain::JointChain(const JointSides& sides, double start_upper, double start_lower, Resolution resolution,
                       double row_mean)
    : grid_(sides, resolution, true, starts_of(start_upper, start_lower), true) {
    const int n = grid_.states();
    signal_.resize(n);
    row_begin_.push_back(0);
    for (int i = 0; i < n; ++i) {
        double u, v;
        grid_.point(i, u, v);
        const JointRow row = grid_.row(u, v, grid_.next_of(i), row_mean);
        column_.insert(column_.end(), row.state.begin(), row.state.end());
        weight_.insert(weight_.end(), row.weight.begin(), row.weight.end());
        row_begin_.push_back(static_cast<int>(column_.size()));
        signal_[i] = row.signal;
    }
    start_row_.assign(n, 0.0);
    const bool at_origin = start_upper == 0 && start_lower == 0;
    const JointRow first = at_origin ? grid_.row(0, 0, grid_.next_of(grid_.origin_state()), row_mean)
                                     : grid_.row(start_upper, start_lower, grid_.start_next(0), row_mean);
    for (std::size_t e = 0; e < first.state.size(); ++e) start_row_[first.state[e]] += first.weight[e];
    start_signal_ = first.signal;
}

std::vector<double> JointChain::apply(const std::vector<double>& u) const {
    std::vector<double> out(u.size());
    for (std::size_t i = 0; i + 1 < row_begin_.size(); ++i) {
        double s = 0;
        for (int e = row_begin_[i]; e < row_begin_[i + 1]; ++e) s += weight_[e] * u[column_[e]];
        out[i] = s;
    }
    return out;
}

std::vector<double> JointChain::apply_left(const std::vector<double>& r) const {
    std::vector<double> out(r.size(), 0.0);
    for (std::size_t i = 0; i + 1 < row_begin_.size(); ++i) {
        if (r[i] == 0) continue;
        for (int e = row_begin_[i]; e < row_begin_[i + 1]; ++e) out[column_[e]] += r[i] * weight_[e];
    }
    return out;
}

JointDistribution::JointDistribution(const JointSides& sides, double start_upper, double start_lower)
    : chain_(sides, start_upper, start_lower, Resolution::accurate, sides.mean),
      survival_(std::make_unique<Survival>(chain_)) {}

JointDistribution::~JointDistribution() = default;

double JointDistribution::cdf(long long n) {
    if (n <= 0) return 0;
    if (!survival_->reach(n)) throw UnresolvedError("the two-sided run-length distribution does not settle to its tail");
    return survival_->cdf(n);
}

double JointDistribution::survival(long long n) {
    if (n <= 0) return 1;
    if (!survival_->reach(n)) throw UnresolvedError("the two-sided run-length distribution does not settle to its tail");
    return survival_->survival(n);
}

std::optional<long long> JointDistribution::quantile(double p) {
    // Far enough for every p that the head of the distribution decides,
    // and on to the tail otherwise.
    std::optional<long long> q = survival_->quantile(p);
    while (!q && !survival_->is_settled()) {
        if (!survival_->reach(2 * survival_->last() + 16)) break;
        q = survival_->quantile(p);
    }
    return q;
}

double joint_cdf(const JointSides& sides, double start_upper, double start_lower, long long n) {
    return JointDistribution(sides, start_upper, start_lower).cdf(n);
}

std::vector<std::optional<long long>> joint_quantiles(const JointSides& sides, double start_upper, double start_lower,
                                                      const std::vector<double>& ps) {
    JointDistribution distribution(sides, start_upper, start_lower);
    std::vector<std::optional<long long>> out;
    for (double p : ps) out.push_back(distribution.quantile(p));
    return out;
}

namespace {

// The quasi-stationary law of the chain's rows: power iteration on r K,
// normalised, from the origin.
std::vector<double> quasi_stationary(const JointChain& chain) {
    std::vector<double> pi(chain.states(), 0.0);
    pi[chain.grid().origin_state()] = 1.0;
    const double step_work = static_cast<double>(chain.entries());
    for (double work = 0; work < max_work; work += step_work) {
        std::vector<double> next = chain.apply_left(pi);
        const double total = std::accumulate(next.begin(), next.end(), 0.0);
        if (!(total > 0)) break;
        double change = 0;
        for (std::size_t i = 0; i < next.size(); ++i) {
            next[i] /= total;
            change += std::fabs(next[i] - pi[i]);
        }
        pi.swap(next);
        if (change <= 1e-14) return pi;
    }
    throw UnresolvedError("the two-sided quasi-stationary law does not converge");
}

// kappa = 0: the level c = S+ + S- stays while both sides are positive, and
// rises when one of them returns to 0 (the lower side resets for X > v - k-,
// and then u' = u + X - k+ > c), so the chain never returns to a level it
// has left, and no landing leaves [0, max(h+, h-)].  On a level the
// difference walks as x' = x + X - k+ over an interval of length L(c) =
// min(c, h+, h-, h+ + h- - c), stopped where it leaves it (a side resets or
// signals); the walk is the same on every level up to that length, so its
// Perron root grows with L alone and is largest, at L = min(h+, h-), for c
// in [min(h+, h-), max(h+, h-)].  After a long run without a signal the
// state therefore lies, ever more surely, on levels just below the highest
// of these, c* = max(h+, h-), from which no landing rises further, with
// the quasi-stationary law of the walk on its level: that law weights the
// ARLs.  (The power iteration over the whole chain would settle on the
// grid's highest level node, short of c*, and slowly.)  Every exit from c*
// is a signal, so the level's block is a run-length chain of its own, and
// the ARLs after the change solve the level's own system (joint_arl.h).
// The law approaches that limit slowly: Fleming-Viot simulations of the
// pair show its mean level short of c* in proportion to 1 / n after n
// steps (0.014 after 1000 at k = 0, h = 4), and the steady states of
// k+ + k- > 0 approach it as the square root of k+ + k-.
std::optional<double> top_level_steady_state(const JointSides& sides, double in_control_mean, Resolution resolution) {
    const JointGrid grid(sides, resolution, false, {std::max(sides.h_upper, sides.h_lower)}, false);
    const int index = grid.start_next(0);
    if (index < 0) return std::nullopt;  // min(h+, h-) = 0: no interior level
    const JointLevel& level = grid.levels()[index];
    LevelBlock block = level_block(grid, level, index, in_control_mean);
    const ChainTail law = chain_tail(DiscreteChain{level.count, std::move(block.k), std::move(block.exit), {}, 0});
    if (!law.converged) throw UnresolvedError("the two-sided quasi-stationary law does not converge");
    const std::vector<double> value = closed_level_values(grid, index);
    double sum = 0;
    for (int i = 0; i < level.count; ++i) sum += law.left[i] * value[i];
    return sum;
}

}  // namespace

double joint_steady_state(const JointSides& sides, double in_control_mean, Resolution resolution) {
    if (sides.kappa() < 0)
        throw std::invalid_argument(
            "steady_state_arl: with k+ + k- < 0 every run ends within (h+ + h-) / |k+ + k-| + 1 steps: there is no "
            "long run without a signal to start from");
    if (sides.kappa() == 0)
        if (const std::optional<double> top = top_level_steady_state(sides, in_control_mean, resolution)) return *top;
    const JointChain chain(sides, 0, 0, resolution, in_control_mean);
    const std::vector<double> pi = quasi_stationary(chain);
    const std::vector<double> value = joint_values(chain.grid());
    return dot(pi, value);
}

std::vector<double> joint_delays(const JointSides& sides, double in_control_mean, double start_upper,
                                 double start_lower, int count, Resolution resolution) {
    const JointChain chain(sides, start_upper, start_lower, resolution, in_control_mean);
    const std::vector<double> value = joint_values(chain.grid());
    const JointGrid& grid = chain.grid();
    const bool at_origin = start_upper == 0 && start_lower == 0;
    std::vector<double> delays;
    if (count < 1) return delays;
    const JointRow first = at_origin ? grid.row(0, 0, grid.next_of(grid.origin_state()))
                                     : grid.row(start_upper, start_lower, grid.start_next(0));
    double d1 = 1;
    for (std::size_t e = 0; e < first.state.size(); ++e) d1 += first.weight[e] * value[first.state[e]];
    delays.push_back(d1);
    std::vector<double> law = chain.start_row();
    for (int tau = 2; tau <= count; ++tau) {
        const double total = std::accumulate(law.begin(), law.end(), 0.0);
        if (!(total > 0)) throw UnresolvedError("no run survives to the change point");
        delays.push_back(dot(law, value) / total);
        law = chain.apply_left(law);
        // Renormalised: the law of the state given no signal so far.
        for (double& x : law) x /= total;
    }
    return delays;
}

}  // namespace mobrelva_designer
