// Crosier's CUSUM discretised on a grid, and its factorisation.
//
// The scheme (Crosier 1988): with Y = S_{t-1} + X_t, S_t = 0 if |Y| <= k and
// S_t = sign(Y) (|Y| - k) otherwise; a signal when |S_t| > h.  From s the
// next sum has a density on [-h, 0) and (0, h] and an atom at 0, so the ARL
// solves a Fredholm equation of the second kind on [-h, h]
//   L(s) = 1 + L(0) P(|s + X| <= k) + int_{-h}^{h} L(y) phi(y + k sign(y) - s - mean) dy,
// whose kernel jumps at y = 0 (from phi(-k - c) to phi(k - c), c = s + mean)
// but is analytic on either side, as is L on the whole of [-h, h].
//
// States: the nodes x_0 < ... < x_{m-1} of a grid of (0, h) mirrored onto
// (-h, 0), in ascending order -x_{m-1}, ..., -x_0, x_0, ..., x_{m-1}
// (numbered 0 ... 2m - 1), and the atom at 0, numbered n = 2m.  So each
// half is integrated by its own Gauss-Legendre panels and the jump falls
// on a panel end.  From state s, c = s + mean:
//   to node y < 0:  w phi(y - k - c),   to node y > 0:  w phi(y + k - c),
//   to the atom:    P(-k - c < Z <= k - c),
//   signal:         Phi(c - k - h) + Phi(-c - k - h).
// A node row is nonzero on an interval of states that moves right with s,
// and only entries below the double range are left out (phi(z) for
// |z| > 37.5), so the system is banded as banded_system.h needs, and its
// factorisation is the subtraction-free one of Grassmann, Taksar and Heyman.
#pragma once

#include <vector>

#include "designer/numeric/banded_system.h"
#include "designer/kernel/grid.h"

namespace mobrelva_designer {

class CrosierOperator : public BandedSystem {
public:
    // half: a grid of (0, h); k >= 0.
    CrosierOperator(const Grid& half, double mean, double k);

    // The value of state i (0 for the atom).
    double state(int i) const { return i < n_ ? nodes_[i] : 0.0; }

    // One step from s in [-h, h].
    StepRow step_row(double s) const;

private:
    struct Band {
        int first = 0, last = 0;  // states [first, last) the step from s can reach with a nonzero density
    };
    Band band_of(double s) const;
    void fill_row(double s, const Band& band, double* out) const;

    double h_, mean_, k_;
    int m_;                        // nodes per half
    std::vector<double> nodes_;    // the 2m node values, ascending
    std::vector<double> weights_;
};

// P(a < Z <= b) for a <= b, as a sum of positive terms (erf) where the
// interval holds 0 and as a difference of the smaller tails otherwise.
double normal_interval(double a, double b);

}  // namespace mobrelva_designer
