// One side of the chart discretised on a grid, and its factorisation.
//
// States: the Gauss-Legendre nodes x_0 < ... < x_{n-1} of (0, h) and the
// atom at 0, numbered n.  From state x the next sum is max(0, x + Y) with
// Y ~ N(d, 1) (d = mean - k for the upper side, -(mean + k) for the lower):
//   to node j:   K(x, j) = w_j phi(x_j - x - d)   (Nystrom weight),
//   to the atom: K(x, n) = Phi(-x - d),
//   signal:      s(x)    = Phi(x + d - h).
// The run-length equations are (I - K) v = b with b >= 0.  I - K is an
// M-matrix whose row sums are the signal probabilities; the factorisation
// keeps it in that form (Grassmann, Taksar and Heyman 1985): the diagonal of
// each pivot is s + sum of the off-diagonal magnitudes, never 1 - K(i, i),
// and every later operation adds numbers of one sign.  The solution is
// therefore accurate to a small multiple of n ulps however large the ARL
// (Dopico and Koev 2011 give the entrywise perturbation bound), where
// elimination of 1 - K loses the digits of 1 / ARL.
//
// Entries with phi(x_j - x - d) far below 1e-17 / ARL are dropped (from 10
// for d >= 0 up to 38.5 standard deviations): the matrix is banded apart
// from the atom's row and column, which the elimination keeps dense, so the
// work is O(n b^2) for bandwidth b.
#pragma once

#include <memory>
#include <vector>

#include "designer/grid.h"

namespace mobrelva_designer {

// The transitions of one step from a point x of [0, h].
struct StepRow {
    double to_atom = 0;           // Phi(-x - d)
    double signal = 0;            // Phi(x + d - h)
    int first = 0;                // nodes [first, last) carry weight
    int last = 0;
    std::vector<double> to_node;  // w_j phi(x_j - x - d) for j in [first, last)
};

class SideOperator {
public:
    SideOperator(const Grid& grid, double drift);
    SideOperator(const SideOperator&) = delete;
    SideOperator& operator=(const SideOperator&) = delete;

    int nodes() const { return n_; }
    const Grid& grid() const { return grid_; }

    // One step from x in [0, h].
    StepRow step_row(double x) const;

    // The dense one-step matrix K over the n + 1 states (atom last), by rows,
    // with each diagonal entry set so that the row sums to 1 - s exactly as
    // the factorisation sees it.  Only before factor().
    std::vector<double> dense_kernel() const;

    // Factorises I - K in place.  Idempotent.
    void factor();

    // Solves (I - K) v = b for b >= 0 (n + 1 entries, atom last).
    std::vector<double> solve(std::vector<double> b) const;
    // Solves v (I - K) = b for a row vector b >= 0.
    std::vector<double> solve_transposed(std::vector<double> b) const;
    // The atom's entry of the solution of (I - K) v = 1: the zero-state ARL.
    // +infinity when it exceeds the double range.
    double zero_state_arl() const;

    // Nystrom extension of a solution v of (I - K) v = c 1 to a point x:
    // c + K(x, n) v_n + sum_j K(x, j) v_j.
    double extend(double x, const std::vector<double>& v, double c) const;

private:
    struct Band {
        int first = 0, last = 0;  // nodes [first, last) within the kernel's band around x + d
    };
    Band band_of(double x) const;
    const double& at(int i, int j) const { return a_[static_cast<std::size_t>(i) * stride_ + j]; }
    double& at(int i, int j) { return a_[static_cast<std::size_t>(i) * stride_ + j]; }
    void forward(std::vector<double>& b) const;
    // The atom's unknown from its eliminated equation; false, with every
    // entry +infinity, when it leaves the double range.
    bool solve_atom(std::vector<double>& b) const;

    Grid grid_;
    double d_;
    double band_half_width_;
    int n_;
    std::size_t stride_;
    std::unique_ptr<double[]> a_;   // (n + 1) x (n + 1); node rows valid on [lo, hi] and column n
    std::vector<int> lo_, hi_;      // band of node row i: columns [lo_i, hi_i] (may be empty)
    std::vector<int> row_end_;      // column k < n is nonzero in node rows (k, row_end_k)
    std::vector<double> signal_;    // s, then the Schur complements' row sums
    std::vector<double> pivot_;
    bool factored_ = false;
};

}  // namespace mobrelva_designer
