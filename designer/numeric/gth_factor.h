// The subtraction-free LU factorisation of I - K for a substochastic
// kernel K whose row sums are 1 - s (s: the exit, e.g. signal,
// probabilities), after Grassmann, Taksar and Heyman (1985): the pivot of
// row k is s_k plus the sum of its remaining off-diagonal entries, never
// 1 - K(k, k), and every update adds numbers of one sign, so every entry of
// every solve keeps its relative accuracy however long the runs (Dopico and
// Koev 2011).  The diagonal of K is never read: it stands for what the rest
// of its row and its exit leave.
//
// A last pivot below 1e-280 of its right-hand side (runs beyond the double
// range) would overflow the solution: the solve then returns it scaled
// down (x / scale), so that the vector keeps its shape.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace mobrelva_designer {

// A solution of (I - K) x = b, or its transpose, is x / scale.
struct Scaled {
    std::vector<double> x;
    double scale = 1;
};

// The subtraction-free LU factorisation of I - K, dense, skipping the zeros
// beyond the last nonzero entry of each row and column before the last
// state (a banded kernel with a dense last row and column costs O(N b^2)).
class GthFactor {
    using Vector = std::vector<double>;

public:
    GthFactor(Vector kernel, Vector signal, int n)
        : n_(n), a_(std::move(kernel)), pivot_(n_), row_end_(n_), column_end_(n_) {
        const int last = n_ - 1;
        for (int k = 0; k < last; ++k) {
            double* rk = row(k);
            int re = k;
            for (int j = last - 1; j > k; --j)
                if (rk[j] != 0) {
                    re = j;
                    break;
                }
            row_end_[k] = re;
            double pivot = signal[k] + rk[last];
            for (int j = k + 1; j <= re; ++j) pivot += rk[j];
            pivot_[k] = pivot;
            int ce = k;
            for (int i = last - 1; i > k; --i)
                if (row(i)[k] != 0) {
                    ce = i;
                    break;
                }
            column_end_[k] = ce;
            if (pivot == 0) {
                // A state that neither moves nor signals: the chain never
                // signals from it to double precision.
                singular_ = true;
                return;
            }
            const double inverse = 1.0 / pivot;
            for (int i = k + 1; i <= last; ++i) {
                if (i > ce) i = last;
                double* ri = row(i);
                const double f = ri[k] * inverse;
                ri[k] = f;
                if (f == 0) continue;
                for (int j = k + 1; j <= re; ++j) ri[j] += f * rk[j];
                ri[last] += f * rk[last];
                signal[i] += f * signal[k];
            }
        }
        pivot_[last] = signal[last];
        row_end_[last] = column_end_[last] = last;
    }

    bool singular() const { return singular_; }
    int size() const { return n_; }

    // (I - K) x = b for b >= 0.
    Scaled solve(Vector b) const {
        const int last = n_ - 1;
        for (int k = 0; k < last; ++k) {
            const double bk = b[k];
            if (bk == 0) continue;
            for (int i = k + 1; i <= column_end_[k]; ++i) b[i] += row(i)[k] * bk;
            b[last] += row(last)[k] * bk;
        }
        Scaled out;
        b[last] = last_unknown(b[last], out.scale);
        for (int k = last - 1; k >= 0; --k) {
            const double* rk = row(k);
            double sum = b[k] * out.scale + rk[last] * b[last];
            for (int j = k + 1; j <= row_end_[k]; ++j) sum += rk[j] * b[j];
            b[k] = sum / pivot_[k];
        }
        out.x = std::move(b);
        return out;
    }

    // x (I - K) = b for a row vector b >= 0.
    Scaled solve_transposed(Vector b) const {
        const int last = n_ - 1;
        for (int k = 0; k < last; ++k) {
            const double wk = b[k] / pivot_[k];
            b[k] = wk;
            if (wk == 0) continue;
            const double* rk = row(k);
            for (int j = k + 1; j <= row_end_[k]; ++j) b[j] += rk[j] * wk;
            b[last] += rk[last] * wk;
        }
        Scaled out;
        b[last] = last_unknown(b[last], out.scale);
        if (out.scale != 1)
            for (int k = 0; k < last; ++k) b[k] *= out.scale;
        for (int k = last - 1; k >= 0; --k) {
            double sum = b[k] + row(last)[k] * b[last];
            for (int i = k + 1; i <= column_end_[k]; ++i) sum += row(i)[k] * b[i];
            b[k] = sum;
        }
        out.x = std::move(b);
        return out;
    }

private:
    double* row(int i) { return &a_[static_cast<std::size_t>(i) * n_]; }
    const double* row(int i) const { return &a_[static_cast<std::size_t>(i) * n_]; }

    // y / pivot of the last state, or 1 with scale = pivot / y when the
    // quotient would leave the double range.
    double last_unknown(double y, double& scale) const {
        constexpr double overflow_guard = 1e280;
        const double pivot = pivot_[n_ - 1];
        if (y == 0) return 0;
        if (pivot == 0 || y > pivot * overflow_guard) {
            scale = pivot / y;
            return 1;
        }
        return y / pivot;
    }

    int n_;
    Vector a_;  // above the diagonal: -U; below: the multipliers -L
    Vector pivot_;
    std::vector<int> row_end_, column_end_;
    bool singular_ = false;
};


}  // namespace mobrelva_designer
