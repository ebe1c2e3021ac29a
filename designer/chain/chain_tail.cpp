// Perron root and vectors of a run-length chain.
//
// Method: I - K is a nonsingular M-matrix whose row sums are the signal
// probabilities s.  It is factorised as L U in the subtraction-free form of
// Grassmann, Taksar and Heyman (1985): the pivot of row k is s_k plus the
// sum of its remaining off-diagonal entries, never 1 - K(k, k), and every
// update adds numbers of one sign, so every entry of every solve keeps its
// relative accuracy however close lambda is to 1 (Dopico and Koev 2011).
// Inverse iteration with this factorisation, x <- (I - K)^{-1} x for the
// right vector and x <- x (I - K)^{-1} for the left one, converges at the
// ratio (1 - lambda_1) / (1 - |lambda_2|), about 1 / ARL for the long runs
// of practice.  When the ratio is so near 1 that the steps left would
// exceed 8 N (chains that drift towards the signal on a long interval have
// many eigenvalues of similar size), the dense inverse is squared instead:
// after j squarings the ratio is raised to the power 2^j.  At the fixed point l (I - K)^{-1} = l / (1 - lambda),
// so 1 - lambda = sum(l) / sum(l (I - K)^{-1}): a quotient of sums of
// positive terms, to full relative accuracy.
//
// A last pivot below 1e-280 of its right-hand side (runs beyond the double
// range) would overflow the solution: the solve then returns it scaled
// down, so that the vectors keep their shape and 1 - lambda underflows to
// 0 at worst.
//
// Accuracy: each solve is accurate to a small multiple of N ulps in every
// entry; the iteration stops when its remaining change, estimated from the
// ratio of successive changes, is below 1e-15 relative in every entry, or
// when the change itself is at that level.
#include "designer/chain/chain_tail.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "designer/model/errors.h"
#include "designer/numeric/gth_factor.h"
#include "designer/numeric/nonnegative_matrix.h"

namespace mobrelva_designer {

namespace {

constexpr double negligible = 1e-280;      // entries below this (relative) take no part in tests
constexpr double target_change = 1e-15;    // the remaining change at which an iteration stops
// Inverse iteration goes on while the steps it still needs, at its ratio of
// successive changes, stay within this many times the number of states
// (each step costs O(N b), a squaring O(N^3)); after a first few steps
// whose ratio is not yet settled.
constexpr int first_inverse_iterations = 20;
constexpr double inverse_steps_per_state = 8.0;
constexpr int max_squarings = 64;
// The accuracy of every entry of a converged vector, relative.
constexpr double converged_accuracy = 1e-13;

using Vector = std::vector<double>;

void normalise_max(Vector& v) {
    const double top = *std::max_element(v.begin(), v.end());
    if (top > 0)
        for (double& x : v) x /= top;
}

void normalise_sum(Vector& v) {
    const double total = std::accumulate(v.begin(), v.end(), 0.0);
    if (total > 0)
        for (double& x : v) x /= total;
}

// The largest relative change of an entry that is not negligible.
double relative_change(const Vector& before, const Vector& after) {
    const double top = *std::max_element(after.begin(), after.end());
    double change = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] <= negligible * top && before[i] <= negligible * top) continue;
        change = std::max(change, std::fabs(after[i] - before[i]) / std::max(after[i], before[i]));
    }
    return change;
}

// Whether a geometric iteration has settled: its remaining change, the
// last change times ratio / (1 - ratio), is below the target.
struct Progress {
    double previous = 2;
    double ratio = 1;
    bool settled = false;

    void record(double change) {
        ratio = change / previous;
        previous = change;
        settled = change <= target_change || (ratio < 0.5 && change * ratio / (1 - ratio) <= target_change);
    }
    // The further steps the iteration needs at its present ratio.
    double steps_left() const {
        if (settled) return 0;
        if (!(ratio < 1)) return std::numeric_limits<double>::infinity();
        return std::log(target_change / previous) / std::log(ratio);
    }
};

// One inverse-iteration step of both vectors.
struct Iterate {
    Vector left, right;
    Progress left_progress, right_progress;

    bool settled() const { return left_progress.settled && right_progress.settled; }
    double steps_left() const { return std::max(left_progress.steps_left(), right_progress.steps_left()); }

    void step(const GthFactor& factor) {
        Vector r = factor.solve(right).x, l = factor.solve_transposed(left).x;
        normalise_max(r);
        normalise_sum(l);
        right_progress.record(relative_change(right, r));
        left_progress.record(relative_change(left, l));
        right.swap(r);
        left.swap(l);
    }
};

using Matrix = std::vector<double>;

// The square scaled to a largest entry of 1 (the powers of the inverse grow
// like (1 - lambda)^{-2^j}); m's largest entry is 1, so the cut at 1e-280
// drops only entries that no later power can raise to weight.
Matrix square(const Matrix& m, int n) {
    Matrix q = square_nonnegative(m, n, negligible);
    const double top = *std::max_element(q.begin(), q.end());
    if (top > 0)
        for (double& x : q) x /= top;
    return q;
}

// The powers (I - K)^{-2^j}, applied to the iterate: true when both
// vectors settle.
bool settle_by_squaring(const GthFactor& factor, Iterate& it) {
    const int n = factor.size();
    const std::size_t size = static_cast<std::size_t>(n);
    Matrix m(size * size);
    for (int j = 0; j < n; ++j) {
        Vector e(size, 0.0);
        e[j] = 1;
        const Scaled column = factor.solve(std::move(e));
        if (column.scale != 1) return false;  // only long runs reach the scaling, and they converge at once
        for (std::size_t i = 0; i < size; ++i) m[i * size + j] = column.x[i];
    }
    double previous = 2;
    for (int s = 0; s < max_squarings; ++s) {
        m = square(m, n);
        Vector r(size, 0.0), l(size, 0.0);
        for (std::size_t i = 0; i < size; ++i)
            for (std::size_t j = 0; j < size; ++j) {
                r[i] += m[i * size + j] * it.right[j];
                l[j] += it.left[i] * m[i * size + j];
            }
        normalise_max(r);
        normalise_sum(l);
        const double change = std::max(relative_change(it.right, r), relative_change(it.left, l));
        it.right.swap(r);
        it.left.swap(l);
        // Each squaring squares the ratio: the remaining change is about
        // change^2 / previous, once a previous squaring gives the scale.
        if (change <= target_change || (s > 0 && change < 1e-7 && change * change / previous <= target_change))
            return true;
        previous = change;
    }
    return false;
}

}  // namespace

ChainTail chain_tail(const DiscreteChain& chain) {
    if (chain.size < 1) throw InternalError("chain_tail", "the chain must have a state");
    const GthFactor factor(chain.kernel, chain.signal, chain.size);
    const std::size_t size = static_cast<std::size_t>(chain.size);
    ChainTail tail;
    if (factor.singular()) {
        tail.left.assign(size, 1.0 / chain.size);
        tail.right.assign(size, 1.0);
        tail.left_error = std::numeric_limits<double>::infinity();
        return tail;
    }
    Iterate it;
    it.right.assign(size, 1.0);
    it.left.assign(size, 1.0 / chain.size);
    const double budget = std::max(60.0, inverse_steps_per_state * chain.size);
    for (int i = 0; !it.settled(); ++i) {
        if (i >= first_inverse_iterations && i + it.steps_left() > budget) break;
        it.step(factor);
    }
    bool converged = it.settled();
    if (!converged && settle_by_squaring(factor, it)) {
        // Two plain steps take off the rounding of the squarings.
        it.left_progress = it.right_progress = Progress{};
        it.step(factor);
        it.step(factor);
        converged = it.left_progress.previous <= converged_accuracy && it.right_progress.previous <= converged_accuracy;
    }
    const Scaled z = factor.solve_transposed(it.left);
    const double total = std::accumulate(z.x.begin(), z.x.end(), 0.0);
    tail.decay = std::min(1.0, z.scale / total);
    tail.left = std::move(it.left);
    tail.right = std::move(it.right);
    tail.converged = converged;
    tail.left_error = converged ? converged_accuracy : std::numeric_limits<double>::infinity();
    return tail;
}

double steady_state_average(const ChainTail& in_control, const BandedSystem& out_of_control, double& bound) {
    const std::vector<double> v = out_of_control.solve(std::vector<double>(out_of_control.nodes() + 1, 1.0));
    bound = std::numeric_limits<double>::infinity();
    if (!std::isfinite(v.back())) return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (std::size_t j = 0; j < v.size(); ++j) sum += in_control.left[j] * v[j];
    bound = in_control.left_error * *std::max_element(v.begin(), v.end());
    return sum;
}

double tail_power(double decay, double steps) {
    if (steps <= 0) return 1.0;
    if (decay >= 1) return 0.0;
    return std::exp(steps * std::log1p(-decay));
}

}  // namespace mobrelva_designer
