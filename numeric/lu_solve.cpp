// Gaussian elimination with scaled partial pivoting (Forsythe and Moler,
// "Computer Solution of Linear Algebraic Systems", 1967): the pivot
// of each column is chosen by its size relative to the largest magnitude of
// its row in the original matrix.  Rows are never moved; the order in which
// they become pivot rows is kept in perm, so that a(perm[k], .) holds row k of
// the factors: the multipliers of L left of column k, U from column k on.
#include "numeric/lu_solve.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "numeric/dot_product.h"
#include "numeric/exp_rational.h"
#include "numeric/fp_control.h"
#include "numeric/module_log.h"
#include "numeric/row_axpy.h"

namespace mobrelva {

namespace {

// Limits of the determinant: beyond them a diagonal element of U decides the
// result on its own (overflow, or a product that flushes to zero), and the
// largest sum of logarithms whose exponential is finite.
constexpr double det_element_max = 1.3407807929943e154;
constexpr double det_element_min = 1.491668147e-154;
constexpr double det_log_max = 709.782712893384;
constexpr double det_overflow_value = 1.7976931348623157e308;

// The row permutation: n 32-bit integers in the caller's workspace, right
// after its 3n doubles.  The storage is the caller's double array, so the
// integers are moved in and out by their bytes.
class row_order {
public:
    explicit row_order(double* storage) : bytes_(reinterpret_cast<unsigned char*>(storage)) {}
    int32_t operator[](int32_t i) const {
        int32_t v;
        std::memcpy(&v, bytes_ + sizeof(int32_t) * static_cast<std::size_t>(i), sizeof v);
        return v;
    }
    void set(int32_t i, int32_t v) { std::memcpy(bytes_ + sizeof(int32_t) * static_cast<std::size_t>(i), &v, sizeof v); }

private:
    unsigned char* bytes_;
};

// Start of physical row r of an n x n matrix stored by rows.
inline double* row_of(double* a, int32_t n, int32_t r) { return a + static_cast<std::ptrdiff_t>(r) * n; }

// max_j |row[j]|, NaNs passed over (a candidate replaces the maximum only if
// strictly larger).  Four running maxima, two lanes each of SSE2, break the
// chain of comparisons; the maximum does not depend on their order.
double largest_magnitude(const double* row, int32_t n) {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    __m128d m0 = _mm_setzero_pd(), m1 = _mm_setzero_pd();
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        m0 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(row + j), magnitude), m0);
        m1 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(row + j + 2), magnitude), m1);
    }
    const __m128d both = _mm_max_pd(m1, m0);
    double m = _mm_cvtsd_f64(both);
    const double high = _mm_cvtsd_f64(_mm_unpackhi_pd(both, both));
    if (high > m) m = high;
    for (; j < n; ++j) {
        const double v = std::fabs(row[j]);
        if (v > m) m = v;
    }
    return m;
}

// Scales from the rows as given (they are not updated during elimination)
// and the identity row order.  True when a row is entirely zero.
bool row_scales(const double* a, int32_t n, double* s, row_order perm) {
    bool zero_row = false;
    for (int32_t i = 0; i < n; ++i) {
        perm.set(i, i);
        const double m = largest_magnitude(a + static_cast<std::ptrdiff_t>(i) * n, n);
        if (m == 0.0) {
            s[i] = 0.0;
            zero_row = true;
        } else {
            s[i] = 1.0 / m;
        }
    }
    return zero_row;
}

// The pivot of column k, moved to position k of the row order.  The winner
// starts at position k and is replaced only by a strictly larger candidate:
// equal candidates keep the lowest position, and a NaN candidate never wins,
// so the winner is always a valid position.  False when the pivot is too
// small.
bool choose_pivot(const double* a, int32_t n, int32_t k, const double* s, row_order perm, double& sign) {
    auto entry = [&](int32_t R) { return a[static_cast<std::ptrdiff_t>(R) * n + k]; };
    int32_t winner = k;
    double largest = std::fabs(entry(perm[k]) * s[perm[k]]);
    for (int32_t r = k + 1; r < n; ++r) {
        const int32_t R = perm[r];
        const double v = std::fabs(entry(R) * s[R]);
        if (v > largest) {
            largest = v;
            winner = r;
        }
    }
    if (largest < lu_pivot_limit) return false;
    if (winner != k) {
        const int32_t t = perm[k];
        perm.set(k, perm[winner]);
        perm.set(winner, t);
        sign = -sign;
    }
    return true;
}

// The multipliers of column k below the pivot.  The divisions are
// independent: two to an SSE2 division.
void column_multipliers(double* a, int32_t n, int32_t k, row_order perm, double pivot) {
    const __m128d pivots = _mm_set1_pd(pivot);
    int32_t r = k + 1;
    for (; r + 1 < n; r += 2) {
        double* first = row_of(a, n, perm[r]) + k;
        double* second = row_of(a, n, perm[r + 1]) + k;
        const __m128d m = _mm_div_pd(_mm_set_pd(*second, *first), pivots);
        _mm_storel_pd(first, m);
        _mm_storeh_pd(second, m);
    }
    if (r < n) {
        double* row = row_of(a, n, perm[r]);
        row[k] = row[k] / pivot;
    }
}

// How the BLAS row updates of the elimination are masked.
enum class masking {
    per_column,  // each column's updates in a masked section of their own, in the module's mode otherwise
    by_caller,   // every exception masked by the caller for the whole elimination
};

// Eliminates columns 0 .. n-2 and tests the last pivot.  Returns 0, or the
// code of the first test that failed.
template <masking M>
int32_t eliminate(double* a, int32_t n, const double* s, row_order perm, double& sign) {
    sign = 1.0;
    for (int32_t k = 0; k + 1 < n; ++k) {
        if (!choose_pivot(a, n, k, s, perm, sign)) return LU_SMALL_PIVOT;
        const double* pivot_row = row_of(a, n, perm[k]);
        const double pivot = pivot_row[k];
        const int32_t rest = n - k - 1;
        if (rest < 3) {
            for (int32_t r = k + 1; r < n; ++r) {
                double* row = row_of(a, n, perm[r]);
                const double m = row[k] / pivot;
                row[k] = m;
                row_axpy(row + k + 1, row + k + 1, pivot_row + k + 1, rest, -m);
            }
            continue;
        }
        // The multipliers of this column first; then the BLAS updates of
        // columns k+1 .. n-1, which do not touch column k.  Every value is
        // the one that the updates row by row give.
        column_multipliers(a, n, k, perm, pivot);
        if constexpr (M == masking::per_column) {
            masked_row_updates updates;
            for (int32_t r = k + 1; r < n; ++r) {
                double* row = row_of(a, n, perm[r]);
                updates.axpy(row + k + 1, pivot_row + k + 1, rest, -row[k]);
            }
            updates.finish();
        } else {
            for (int32_t r = k + 1; r < n; ++r) {
                double* row = row_of(a, n, perm[r]);
                blas_row_update(row + k + 1, pivot_row + k + 1, rest, -row[k]);
            }
        }
    }
    const int32_t last = perm[n - 1];
    if (std::fabs(row_of(a, n, last)[n - 1]) * s[last] < lu_pivot_limit) return LU_SMALL_LAST_PIVOT;
    return LU_OK;
}

// Orders whose elimination runs first in one masked section.
constexpr int32_t one_section_order_min = 4;  // below it no column has BLAS updates
constexpr int32_t one_section_order_max = 32;

// The elimination in one masked section: every exception masked from the
// first pivot search to the last pivot test, so that the control is written
// twice instead of twice per column.  It keeps its result only when nothing
// could have gone otherwise column by column: no fault flag, no small pivot,
// and a control on entry that rounds to nearest without flushing (the
// per-column sections compute the BLAS updates so, and the rest in the
// entry's rounding).  Otherwise the matrix, the row order and the control
// are put back as they were and the column-by-column elimination runs, so
// that every fault is raised where and as it is there.  True when the
// factorisation is complete.
bool eliminate_in_one_section(double* a, int32_t n, const double* s, row_order perm, double& sign) {
    const uint32_t entry = fp::read_control();
    if ((entry & ~(fp::all_masks | fp::all_flags)) != 0) return false;
    double saved[one_section_order_max * one_section_order_max];
    const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::memcpy(saved, a, bytes);
    fp::write_control(fp::control_all_masked);
    const int32_t code = eliminate<masking::by_caller>(a, n, s, perm, sign);
    const uint32_t after = fp::read_control();
    if (code == LU_OK && (after & fp::fault_flags) == 0) {
        fp::write_control(fp::module_mode_of(after));
        return true;
    }
    std::memcpy(a, saved, bytes);
    for (int32_t i = 0; i < n; ++i) perm.set(i, i);
    fp::write_control(entry);
    return false;
}

// Factors a in place.  Returns 0, or the code of the first test that failed.
int32_t factor(double* a, int32_t n, double* s, row_order perm, double& sign) {
    const bool zero_row = row_scales(a, n, s, perm);
    if (!zero_row && n >= one_section_order_min && n <= one_section_order_max &&
        eliminate_in_one_section(a, n, s, perm, sign))
        return LU_OK;
    const int32_t code = eliminate<masking::per_column>(a, n, s, perm, sign);
    if (code != LU_OK) return code;
    if (zero_row) return LU_ZERO_ROW;
    return LU_OK;
}

// Solves one column j of b with the factors in a and the row order in perm.
void solve_column(const double* a, double* b, int32_t n, int32_t nrhs, int32_t j, double* y, double* p,
                  row_order perm) {
    for (int32_t i = 0; i < n; ++i) p[i] = b[static_cast<std::ptrdiff_t>(i) * nrhs + j];
    // L y = P b, L unit lower triangular.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t R = perm[i];
        y[i] = p[R] - dot_product(y, a + static_cast<std::ptrdiff_t>(R) * n, i);
    }
    // U x = y, overwriting y.
    for (int32_t i = n - 1; i >= 0; --i) {
        const double* row = a + static_cast<std::ptrdiff_t>(perm[i]) * n;
        y[i] = (y[i] - dot_product(y + i + 1, row + i + 1, n - 1 - i)) / row[i];
    }
    for (int32_t i = 0; i < n; ++i) b[static_cast<std::ptrdiff_t>(i) * nrhs + j] = y[i];
}

// Systems up to this order solve several columns side by side.
constexpr int32_t interleaved_order_max = 32;

// For every lane, sum over l = from .. to-1 of y[l] row[l], the products
// added in consecutive pairs as dot_product adds them.
template <int P>
inline void lane_dot_products(const __m128d (*y)[P], const double* row, int32_t from, int32_t to, __m128d* sum) {
    for (int p = 0; p < P; ++p) sum[p] = _mm_setzero_pd();
    int32_t l = from;
    for (; l + 1 < to; l += 2) {
        const __m128d r0 = _mm_set1_pd(row[l]), r1 = _mm_set1_pd(row[l + 1]);
        for (int p = 0; p < P; ++p)
            sum[p] = _mm_add_pd(sum[p], _mm_add_pd(_mm_mul_pd(y[l][p], r0), _mm_mul_pd(y[l + 1][p], r1)));
    }
    if (l < to) {
        const __m128d r0 = _mm_set1_pd(row[l]);
        for (int p = 0; p < P; ++p) sum[p] = _mm_add_pd(sum[p], _mm_mul_pd(y[l][p], r0));
    }
}

// Columns j0 .. j0+columns-1 (1 <= columns <= 2P) side by side, two to an
// SSE2 register: each lane receives exactly the operations of solve_column
// on its column, in the same order, and the chains of dependent operations
// of the columns overlap.  An odd lane repeats the first column, so it can
// raise no exception the real lanes do not; its result is dropped.  The
// lanes' y live in this stack frame while b is still read.
template <int P>
void solve_lanes(const double* a, double* b, int32_t n, int32_t nrhs, int32_t j0, int32_t columns, row_order perm) {
    auto column = [&](int lane) { return j0 + (lane < columns ? lane : 0); };
    auto load = [&](int32_t row, int p) {
        const double* r = b + static_cast<std::ptrdiff_t>(row) * nrhs;
        return _mm_set_pd(r[column(2 * p + 1)], r[column(2 * p)]);
    };
    __m128d y[interleaved_order_max][P];
    // L y = P b, with the pairwise dot products of dot_product.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t R = perm[i];
        const double* row = a + static_cast<std::ptrdiff_t>(R) * n;
        __m128d sum[P];
        lane_dot_products<P>(y, row, 0, i, sum);
        for (int p = 0; p < P; ++p) y[i][p] = _mm_sub_pd(load(R, p), sum[p]);
    }
    // U x = y.
    for (int32_t i = n - 1; i >= 0; --i) {
        const double* row = a + static_cast<std::ptrdiff_t>(perm[i]) * n;
        __m128d sum[P];
        lane_dot_products<P>(y, row, i + 1, n, sum);
        const __m128d pivot = _mm_set1_pd(row[i]);
        for (int p = 0; p < P; ++p) y[i][p] = _mm_div_pd(_mm_sub_pd(y[i][p], sum[p]), pivot);
    }
    for (int32_t i = 0; i < n; ++i) {
        double* r = b + static_cast<std::ptrdiff_t>(i) * nrhs;
        for (int p = 0; p < P; ++p) {
            double lanes[2];
            _mm_storeu_pd(lanes, y[i][p]);
            for (int h = 0; h < 2; ++h)
                if (2 * p + h < columns) r[j0 + 2 * p + h] = lanes[h];
        }
    }
}

// Solves with the factors in a and the row order in perm, every column of b.
void solve(const double* a, double* b, int32_t n, int32_t nrhs, double* y, double* p, row_order perm) {
    int32_t j = 0;
    if (n <= interleaved_order_max && nrhs >= 2) {
        for (; nrhs - j >= 3; j += 4) solve_lanes<2>(a, b, n, nrhs, j, std::min(4, nrhs - j), perm);
        if (nrhs - j == 2) {
            solve_lanes<1>(a, b, n, nrhs, j, 2, perm);
            j += 2;
        }
    }
    for (; j < nrhs; ++j) solve_column(a, b, n, nrhs, j, y, p, perm);
}

// The determinant sign * prod U(i, i), formed as a sum of logarithms so that
// no intermediate product can overflow or underflow.
int32_t determinant(const double* a, int32_t n, row_order perm, double sign, double* det) {
    double sum = 0.0;
    double t = 1.0;
    for (int32_t i = 0; i < n; ++i) {
        const double d = a[static_cast<std::ptrdiff_t>(perm[i]) * n + i];
        const double magnitude = std::fabs(d);
        if (magnitude > det_element_max) {
            *det = det_overflow_value;
            return LU_DET_OVERFLOW;
        }
        if (magnitude < det_element_min) {
            *det = 0.0;
            return LU_OK;
        }
        sum += module_log(magnitude);
        if (d < 0.0) t = -t;
    }
    if (sum > det_log_max) {
        *det = det_overflow_value;
        return LU_DET_OVERFLOW;
    }
    *det = (sign * t) * exp_rational(sum);
    return LU_OK;
}

}  // namespace

int32_t lu_solve(double* a, double* b, int32_t n, int32_t nrhs, double* work, int32_t mode) {
    // An empty system has nothing to factor or solve; the arrays (empty)
    // are not touched.
    if (n < 1) return LU_OK;
    double* y = work;
    double* p = work + n;
    double* s = work + 2 * static_cast<std::ptrdiff_t>(n);
    const row_order perm(work + 3 * static_cast<std::ptrdiff_t>(n));

    if (mode != LU_FACTOR_SOLVE && mode != LU_DETERMINANT) {
        solve(a, b, n, nrhs, y, p, perm);
        return LU_OK;
    }

    double sign = 1.0;
    const int32_t code = factor(a, n, s, perm, sign);
    if (mode == LU_DETERMINANT) {
        if (code != LU_OK) {
            *b = 0.0;
            return code;
        }
        return determinant(a, n, perm, sign, b);
    }
    if (code != LU_OK) return code;
    solve(a, b, n, nrhs, y, p, perm);
    return LU_OK;
}

}  // namespace mobrelva
