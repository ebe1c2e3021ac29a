// One side of the chart discretised on a grid, and its factorisation.
//
// States: the Gauss-Legendre nodes x_0 < ... < x_{n-1} of (0, h) and the
// atom at 0, numbered n.  From state x the next sum is max(0, x + Y) with
// Y ~ N(d, 1) (d = mean - k for the upper side, -(mean + k) for the lower):
//   to node j:   K(x, j) = w_j phi(x_j - x - d)   (Nystrom weight),
//   to the atom: K(x, n) = Phi(-x - d),
//   signal:      s(x)    = Phi(x + d - h).
// The run-length equations are (I - K) v = b with b >= 0, solved by the
// subtraction-free factorisation of banded_system.h.
//
// Entries with phi(x_j - x - d) far below 1e-17 / ARL are dropped (from 10
// for d >= 0 up to 38.5 standard deviations): the matrix is banded apart
// from the atom's row and column, which the elimination keeps dense, so the
// work is O(n b^2) for bandwidth b.
#pragma once

#include <vector>

#include "designer/numeric/banded_system.h"
#include "designer/kernel/grid.h"

namespace mobrelva_designer {

class DifferenceTable;

class SideOperator : public BandedSystem {
public:
    SideOperator(const Grid& grid, double drift);
    SideOperator(const SideOperator&) = delete;
    SideOperator& operator=(const SideOperator&) = delete;

    const Grid& grid() const { return grid_; }

    // One step from x in [0, h]: to the atom Phi(-x - d), the signal
    // Phi(x + d - h), to node j w_j phi(x_j - x - d).
    StepRow step_row(double x) const;

    // Nystrom extension of a solution v of (I - K) v = c 1 to a point x:
    // c + K(x, n) v_n + sum_j K(x, j) v_j.
    double extend(double x, const std::vector<double>& v, double c) const;

private:
    struct Band {
        int first = 0, last = 0;  // nodes [first, last) within the kernel's band around x + d
    };
    Band band_of(double x) const;
    // The factors of the cached kernel table: up_j = w_j e^{d x_j} for each
    // node and down_i = e^{-d x_i - d^2/2} for each state (the atom's last).
    struct TableFactors {
        std::vector<double> up, down;
    };
    TableFactors table_factors() const;
    // Row i of the kernel (the atom's row at i = n), its atom and signal
    // entries and its band.
    void fill_row(int i, Band band, const DifferenceTable* table, const TableFactors& factors);

    Grid grid_;
    double d_;
    double band_half_width_;
};

}  // namespace mobrelva_designer
