#include "numeric/lu_solve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/fp_control.h"
#include "tests/support/fp_environment.h"

namespace mobrelva {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double largest_double = 1.7976931348623157e308;

// Doubles of the solver workspace for order n: y, p, s, then n int32.
std::size_t work_doubles(int32_t n) { return 3 * static_cast<std::size_t>(n) + (static_cast<std::size_t>(n) + 1) / 2; }

// The row permutation the factorisation left in the workspace.
std::vector<int32_t> perm_of(const std::vector<double>& work, int32_t n) {
    std::vector<int32_t> perm(n);
    std::memcpy(perm.data(), work.data() + 3 * n, sizeof(int32_t) * n);
    return perm;
}

bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Each test runs in the module's floating-point mode, so a spurious invalid
// operation, division by zero or overflow inside the solver is a fault.
class LuSolveTest : public testing::FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        fp::set_module_mode();
    }
};

// --- Factor-and-solve on small systems with hand-worked results -----------

struct small_case {
    std::string name;
    int32_t n;
    std::vector<double> a;
    std::vector<double> b;
    int32_t code;
    std::vector<double> x;  // the solution; for codes 1, 2, 3 the unchanged b
};

TEST_F(LuSolveTest, SmallSystemsGiveCodeAndSolution) {
    const double t = std::ldexp(1.0, -660);  // keeps the tiny case exact
    const std::vector<small_case> cases = {
        {"order 1", 1, {4}, {2}, LU_OK, {0.5}},
        {"order 1 zero", 1, {0}, {2}, LU_SMALL_LAST_PIVOT, {2}},
        {"order 1 negative zero", 1, {-0.0}, {2}, LU_SMALL_LAST_PIVOT, {2}},
        // The zero row is never chosen, is left for last and fails there.
        {"zero middle row", 3, {1, 2, 3, 0, 0, 0, 4, 5, 7}, {1, 2, 3}, LU_SMALL_LAST_PIVOT, {1, 2, 3}},
        {"zero last row", 2, {1, 2, 0, 0}, {5, 6}, LU_SMALL_LAST_PIVOT, {5, 6}},
        // A zero column fails in the first step, before the zero row matters.
        {"zero column and zero row", 3, {0, 1, 0, 0, 0, 0, 0, 0, 1}, {1, 2, 3}, LU_SMALL_PIVOT, {1, 2, 3}},
        {"singular 2x2", 2, {1, 2, 2, 4}, {1, 1}, LU_SMALL_LAST_PIVOT, {1, 1}},
        // Rows 0 and 2 agree to 1e-15 relative: the last scaled pivot is
        // below the limit.
        {"nearly singular", 3, {1, 1, 1, 1, 2, 3, 1, 1, 1 + 1e-15}, {1, 2, 3}, LU_SMALL_LAST_PIVOT, {1, 2, 3}},
        // The limit is relative to the row's size: a tiny but well-scaled
        // matrix solves.
        {"tiny scale", 2, {2 * t, t, t, 2 * t}, {3 * t, 3 * t}, LU_OK, {1, 1}},
        // Pivot order (1, 0, 2), worked by hand in PivotOrderIsByScaledCandidate.
        {"hand-worked 3x3", 3, {1, 4.5, 2, 2, 1, 1, 3, 6, 1}, {16, 7, 18}, LU_OK, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> a = c.a, b = c.b, work(work_doubles(c.n));
        EXPECT_EQ(lu_solve(a.data(), b.data(), c.n, 1, work.data(), LU_FACTOR_SOLVE), c.code);
        EXPECT_EQ(b, c.x);
    }
}

// --- Pivot order -----------------------------------------------------------

struct pivot_case {
    std::string name;
    int32_t n;
    std::vector<double> a;
    std::vector<int32_t> perm;
    std::vector<double> factors;  // a after the factorisation, physical rows
};

TEST_F(LuSolveTest, PivotOrderIsByScaledCandidate) {
    const std::vector<pivot_case> cases = {
        // Step 0: scaled candidates 1/4.5, 2/2, 3/6; row 1 wins where unscaled
        // partial pivoting would take row 2.  Multipliers 1/2 and 3/2 leave
        // (4, 1.5) in row 0 and (4.5, -0.5) in row 2.  Step 1: candidates
        // 4/4.5 and 4.5/6; row 0 (position 1) wins, no exchange, although
        // 4.5 > 4.  Multiplier 4.5/4 = 1.125, last pivot -0.5 - 1.125*1.5.
        {"scaled, not absolute",
         3,
         {1, 4.5, 2, 2, 1, 1, 3, 6, 1},
         {1, 0, 2},
         {0.5, 4, 1.5, 2, 1, 1, 1.5, 1.125, -2.1875}},
        // Candidates 1/1 and 2/2 are equal: position 0 keeps the pivot.
        {"tie at position k", 2, {1, 1, 2, 1}, {0, 1}, {1, 1, 2, -1}},
        // Candidates 1/4, 2/2, 3/3: the tie between positions 1 and 2 goes to
        // position 1.  Step 1: 3.5/4 against 1.5/3, no exchange.
        {"tie after position k", 3, {1, 4, 0, 2, 1, 0, 3, 0, 3}, {1, 0, 2}, {0.5, 3.5, 0, 2, 1, 0, 1.5, -1.5 / 3.5, 3}},
        // The identity needs no exchange.
        {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        // Reversed rows: one exchange in step 0 brings row 2 up; step 1 then
        // finds row 1 at position 1.
        {"anti-diagonal", 3, {0, 0, 1, 0, 1, 0, 1, 0, 0}, {2, 1, 0}, {0, 0, 1, 0, 1, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> a = c.a, b(c.n, 1.0), work(work_doubles(c.n));
        ASSERT_EQ(lu_solve(a.data(), b.data(), c.n, 1, work.data(), LU_FACTOR_SOLVE), LU_OK);
        EXPECT_EQ(perm_of(work, c.n), c.perm);
        EXPECT_EQ(a, c.factors);
    }
}

// --- Numbers of right-hand sides ------------------------------------------

TEST_F(LuSolveTest, NoRightHandSidesFactorsOnly) {
    const std::vector<double> a0 = {1, 4.5, 2, 2, 1, 1, 3, 6, 1};
    std::vector<double> reference = a0, rb = {16, 7, 18}, rwork(work_doubles(3));
    ASSERT_EQ(lu_solve(reference.data(), rb.data(), 3, 1, rwork.data(), LU_FACTOR_SOLVE), LU_OK);
    for (int32_t nrhs : {0, -1}) {
        SCOPED_TRACE(nrhs);
        std::vector<double> a = a0, b = {16, 7, 18}, work(work_doubles(3));
        EXPECT_EQ(lu_solve(a.data(), b.data(), 3, nrhs, work.data(), LU_FACTOR_SOLVE), LU_OK);
        EXPECT_EQ(b, (std::vector<double>{16, 7, 18}));
        EXPECT_EQ(a, reference);
        EXPECT_EQ(perm_of(work, 3), perm_of(rwork, 3));
        // Solve-only with nrhs <= 0 does nothing either.
        EXPECT_EQ(lu_solve(a.data(), b.data(), 3, nrhs, work.data(), LU_SOLVE_ONLY), LU_OK);
        EXPECT_EQ(b, (std::vector<double>{16, 7, 18}));
    }
}

TEST_F(LuSolveTest, EmptySystemTouchesNothing) {
    double a = 5.0, b = 6.0, work = 7.0;
    for (int32_t mode : {LU_FACTOR_SOLVE, LU_SOLVE_ONLY, LU_DETERMINANT}) {
        for (int32_t n : {0, -3}) {
            EXPECT_EQ(lu_solve(&a, &b, n, 1, &work, mode), LU_OK);
            EXPECT_EQ(a, 5.0);
            EXPECT_EQ(b, 6.0);
            EXPECT_EQ(work, 7.0);
        }
    }
}

TEST_F(LuSolveTest, SeveralColumnsAreSolvedEachByItself) {
    // b is 3 x 2 by rows: columns A (1, 2, 3) = (16, 7, 18) and
    // A (1, 0, 1) = (3, 3, 4); both solve exactly.
    std::vector<double> a = {1, 4.5, 2, 2, 1, 1, 3, 6, 1};
    std::vector<double> b = {16, 3, 7, 3, 18, 4}, work(work_doubles(3));
    ASSERT_EQ(lu_solve(a.data(), b.data(), 3, 2, work.data(), LU_FACTOR_SOLVE), LU_OK);
    EXPECT_EQ(b, (std::vector<double>{1, 1, 2, 0, 3, 1}));
}

// --- Determinant -----------------------------------------------------------

struct det_case {
    std::string name;
    int32_t n;
    std::vector<double> a;
    int32_t code;
    double det;
};

std::vector<double> diagonal(const std::vector<double>& d) {
    const std::size_t n = d.size();
    std::vector<double> a(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) a[i * n + i] = d[i];
    return a;
}

TEST_F(LuSolveTest, DeterminantCodesAndValues) {
    const std::vector<det_case> cases = {
        {"identity 1", 1, diagonal({1}), LU_OK, 1.0},
        {"identity 5", 5, diagonal({1, 1, 1, 1, 1}), LU_OK, 1.0},
        {"identity 24", 24, diagonal(std::vector<double>(24, 1.0)), LU_OK, 1.0},
        {"one exchange", 2, {0, 1, 1, 0}, LU_OK, -1.0},
        {"three negative pivots", 3, diagonal({-1, -1, -1}), LU_OK, -1.0},
        {"equal candidates, no exchange", 2, {1, 1, 2, 1}, LU_OK, -1.0},
        // Elements beyond the limits decide at once, the first one first.
        {"tiny element", 2, diagonal({1e-160, 1}), LU_OK, 0.0},
        {"huge element", 2, diagonal({1e160, 1}), LU_DET_OVERFLOW, largest_double},
        {"huge negative element", 2, diagonal({-1e160, 1}), LU_DET_OVERFLOW, largest_double},
        {"huge before tiny", 2, diagonal({1e160, 1e-160}), LU_DET_OVERFLOW, largest_double},
        {"tiny before huge", 2, diagonal({1e-160, 1e160}), LU_OK, 0.0},
        // Each element within the limits, the product beyond them.
        {"product overflows", 3, diagonal({1e150, 1e150, -1e150}), LU_DET_OVERFLOW, largest_double},
        {"product underflows", 3, diagonal({1e-150, 1e-150, 1e-150}), LU_OK, 0.0},
        // Failed factorisations report 0.
        {"singular", 2, {1, 2, 2, 4}, LU_SMALL_LAST_PIVOT, 0.0},
        {"zero column", 2, {0, 1, 0, 1}, LU_SMALL_PIVOT, 0.0},
        {"zero matrix", 1, {0}, LU_SMALL_LAST_PIVOT, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> a = c.a, work(work_doubles(c.n));
        double det = 12345.0;
        EXPECT_EQ(lu_solve(a.data(), &det, c.n, 1, work.data(), LU_DETERMINANT), c.code);
        EXPECT_TRUE(same_bits(det, c.det)) << det;
    }
}

TEST_F(LuSolveTest, DeterminantOfGeneralMatrix) {
    // det = 1 (1 - 6) - 4.5 (2 - 3) + 2 (12 - 3) = 17.5; the exponential of
    // the logarithm sum is accurate to a few units in the last place.
    std::vector<double> a = {1, 4.5, 2, 2, 1, 1, 3, 6, 1}, work(work_doubles(3));
    double det = 0.0;
    ASSERT_EQ(lu_solve(a.data(), &det, 3, 1, work.data(), LU_DETERMINANT), LU_OK);
    EXPECT_NEAR(det, 17.5, 17.5 * 1e-14);

    std::vector<double> swapped = {2, 1, 1, 1, 4.5, 2, 3, 6, 1};
    ASSERT_EQ(lu_solve(swapped.data(), &det, 3, 1, work.data(), LU_DETERMINANT), LU_OK);
    EXPECT_NEAR(det, -17.5, 17.5 * 1e-14);
}

// --- Random systems of the module's order ----------------------------------

// A random n x n matrix: either diagonally dominant like the module's
// I - (quadrature weight x kernel) systems, or general with entries in
// [-1, 1], which needs real pivoting.
std::vector<double> random_matrix(std::mt19937_64& rng, int32_t n, bool dominant) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (auto& v : a) v = u(rng);
    if (dominant) {
        for (int32_t i = 0; i < n; ++i) {
            for (int32_t j = 0; j < n; ++j) a[i * n + j] *= 0.5 / n;
            a[i * n + i] += 1.0;
        }
    }
    return a;
}

double max_abs(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::fmax(m, std::fabs(x));
    return m;
}

// Normwise backward error ||A x - b|| / (||A|| ||x|| + ||b||), infinity norms.
double backward_error(const std::vector<double>& a, const std::vector<double>& x, const std::vector<double>& b,
                      int32_t n) {
    double residual = 0.0, norm_a = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        long double r = -static_cast<long double>(b[i]);
        double row = 0.0;
        for (int32_t j = 0; j < n; ++j) {
            r += static_cast<long double>(a[i * n + j]) * x[j];
            row += std::fabs(a[i * n + j]);
        }
        residual = std::fmax(residual, std::fabs(static_cast<double>(r)));
        norm_a = std::fmax(norm_a, row);
    }
    return residual / (norm_a * max_abs(x) + max_abs(b));
}

TEST_F(LuSolveTest, RandomSystemsOfOrder24SolveToRoundingLevel) {
    constexpr int32_t n = 24;
    constexpr double eps = std::numeric_limits<double>::epsilon();
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        for (bool dominant : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << (dominant ? " dominant" : " general"));
            std::mt19937_64 rng(seed);
            const std::vector<double> a0 = random_matrix(rng, n, dominant);
            std::uniform_real_distribution<double> u(-1.0, 1.0);
            std::vector<double> b1(n), b2(n);
            for (auto& v : b1) v = u(rng);
            for (auto& v : b2) v = u(rng);

            std::vector<double> a = a0, x1 = b1, x2 = b2, work(work_doubles(n));
            ASSERT_EQ(lu_solve(a.data(), x1.data(), n, 1, work.data(), LU_FACTOR_SOLVE), LU_OK);
            ASSERT_EQ(lu_solve(a.data(), x2.data(), n, 1, work.data(), LU_SOLVE_ONLY), LU_OK);
            EXPECT_LT(backward_error(a0, x1, b1, n), n * eps);
            EXPECT_LT(backward_error(a0, x2, b2, n), n * eps);

            // Solve-only with the stored factors is the same arithmetic as
            // factor-and-solve: bit for bit the same solution.  Any mode other
            // than 0 and 2 solves only.
            std::vector<double> fresh = a0, y2 = b2, work2(work_doubles(n));
            ASSERT_EQ(lu_solve(fresh.data(), y2.data(), n, 1, work2.data(), LU_FACTOR_SOLVE), LU_OK);
            EXPECT_EQ(x2, y2);
            std::vector<double> z2 = b2;
            ASSERT_EQ(lu_solve(a.data(), z2.data(), n, 1, work.data(), 7), LU_OK);
            EXPECT_EQ(z2, y2);

            // Both columns at once: the same solutions.
            std::vector<double> both(2 * n);
            for (int32_t i = 0; i < n; ++i) {
                both[2 * i] = b1[i];
                both[2 * i + 1] = b2[i];
            }
            ASSERT_EQ(lu_solve(a.data(), both.data(), n, 2, work.data(), LU_SOLVE_ONLY), LU_OK);
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_EQ(both[2 * i], x1[i]);
                EXPECT_EQ(both[2 * i + 1], x2[i]);
            }
            // Five columns: solved three, then two, side by side.
            std::vector<double> five(5 * n);
            for (int32_t i = 0; i < n; ++i)
                for (int32_t c = 0; c < 5; ++c) five[5 * i + c] = c % 2 == 0 ? b1[i] : b2[i];
            ASSERT_EQ(lu_solve(a.data(), five.data(), n, 5, work.data(), LU_SOLVE_ONLY), LU_OK);
            for (int32_t i = 0; i < n; ++i)
                for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(five[5 * i + c], c % 2 == 0 ? x1[i] : x2[i]);
        }
    }
}

// --- Non-finite entries: never outside the arrays ---------------------------

// With exceptions masked (the elimination of order 3 or less stays inline and
// keeps that mode) NaN and infinite entries must lead to some result code,
// with every access inside the caller's arrays.  The arrays sit between guard
// regions that must come back untouched.
struct nonfinite_case {
    std::string name;
    int32_t n;
    std::vector<double> a;
    int32_t code;
};

TEST_F(LuSolveTest, NonFiniteEntriesStayInsideTheArrays) {
    const std::vector<nonfinite_case> cases = {
        // A NaN row has no finite magnitude: scale 0 and the zero-row flag.
        // Its candidate NaN compares false, so position k keeps the pivot.
        {"order 1 NaN", 1, {nan}, LU_ZERO_ROW},
        {"all candidates NaN", 2, {nan, nan, 1, 2}, LU_ZERO_ROW},
        {"NaN column", 3, {nan, 1, 2, nan, 3, 1, nan, 1, 1}, LU_OK},
        {"NaN in a later candidate", 3, {1, 1, 1, nan, 2, 1, 1, 1, 2}, LU_OK},
        {"NaN off the pivot column", 2, {1, nan, 2, 1}, LU_OK},
        // An infinite magnitude gives scale 0 and candidates 0 * inf = NaN.
        {"infinite entry", 3, {inf, 1, 1, 1, 2, 1, 1, 1, 2}, LU_OK},
        {"infinite row", 2, {inf, -inf, 1, 1}, LU_OK},
        {"infinite last pivot", 2, {1, 0, 0, inf}, LU_OK},
    };
    constexpr std::size_t guard = 16;
    constexpr double fill = -7.25;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fp::write_control(fp::control_all_masked);
        const std::size_t na = c.a.size(), nb = c.n, nw = work_doubles(c.n);
        std::vector<double> a(na + 2 * guard, fill), b(nb + 2 * guard, fill), work(nw + 2 * guard, fill);
        std::copy(c.a.begin(), c.a.end(), a.begin() + guard);
        std::fill(b.begin() + guard, b.begin() + guard + nb, 1.0);
        EXPECT_EQ(lu_solve(a.data() + guard, b.data() + guard, c.n, 1, work.data() + guard, LU_FACTOR_SOLVE), c.code);
        for (auto* v : {&a, &b, &work}) {
            for (std::size_t i = 0; i < guard; ++i) {
                EXPECT_EQ((*v)[i], fill);
                EXPECT_EQ((*v)[v->size() - 1 - i], fill);
            }
        }
        std::vector<int32_t> perm(c.n);
        std::memcpy(perm.data(), work.data() + guard + 3 * c.n, sizeof(int32_t) * c.n);
        std::vector<int32_t> sorted = perm;
        std::sort(sorted.begin(), sorted.end());
        for (int32_t i = 0; i < c.n; ++i) EXPECT_EQ(sorted[i], i) << "not a permutation";
        if (c.code != LU_OK) {
            for (std::size_t i = 0; i < nb; ++i) EXPECT_EQ(b[guard + i], 1.0);
        }
    }
}

// An elimination step whose BLAS row update overflows: rows 0 and 1 have
// equal scaled candidates, row 0 becomes the pivot, and row 1 less row 0 is
// -1.5e308 - 1.5e308 in each of three columns.  The fault reaches the caller
// as a genuine overflow exception; a clean factorisation leaves the module's
// mode.
TEST_F(LuSolveTest, OverflowInTheEliminationIsRaised) {
    const std::vector<double> overflowing = {1e308, 1.5e308,  1.5e308,  1.5e308,  //
                                             1e308, -1.5e308, -1.5e308, -1.5e308,  //
                                             0,     0,        1,        0,         //
                                             0,     0,        0,        1};
    EXPECT_EXIT(testing::run_expecting_fpe([&] {
                    std::vector<double> a = overflowing, b(4, 1.0), work(work_doubles(4));
                    lu_solve(a.data(), b.data(), 4, 1, work.data(), LU_FACTOR_SOLVE);
                }),
                ::testing::ExitedWithCode(testing::exit_code_for_fpe(FPE_FLTOVF)), "");

    std::vector<double> a = {4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4}, b(4, 1.0), work(work_doubles(4));
    fp::write_control(fp::control_all_masked | fp::flag_inexact);
    EXPECT_EQ(lu_solve(a.data(), b.data(), 4, 1, work.data(), LU_FACTOR_SOLVE), LU_OK);
    EXPECT_EQ(fp::read_control() & fp::all_masks, fp::module_masks);
}

// --- Faulting and failing systems of the BLAS orders -------------------------

// Systems of order 24 (the run-length systems) and 6: the identity with a
// few entries set.  Each either ends in a genuine exception of one kind, or
// returns a code without one, exactly where and as the elimination column by
// column has it, whether the exceptions were masked on entry or not.
struct patched_system {
    std::string name;
    int32_t n;
    std::vector<std::pair<int32_t, std::vector<double>>> rows;  // row i replaced, from column 0
    int si_code;   // the exception, or 0
    int32_t code;  // without an exception: the result code
};

TEST_F(LuSolveTest, FaultingSystemsFaultAsColumnByColumn) {
    const double big = 1.5e308;
    const std::vector<patched_system> cases = {
        // Row 1 less row 0 is -big - big in three columns.
        {"overflow in the first column's updates", 24, {{0, {1e308, big, big, big}}, {1, {1e308, -big, -big, -big}}},
         FPE_FLTOVF, 0},
        {"overflow in a later column's updates", 24,
         {{10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e308, big, big, big}},
          {11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e308, -big, -big, -big}}},
         FPE_FLTOVF, 0},
        {"overflow in the updates of order 6", 6, {{2, {0, 0, 1e308, big, big, big}}, {3, {0, 0, 1e308, -big, -big, -big}}},
         FPE_FLTOVF, 0},
        // Scale 1/inf = 0 and the candidate inf * 0 of column 3.
        {"infinite entry: a NaN candidate", 24, {{15, {0, 0, 0, inf}}}, FPE_FLTINV, 0},
        // A NaN that the first pivot search meets: with the exceptions masked
        // on entry, the next column's search raises it.
        {"NaN entry", 24, {{5, {nan}}}, FPE_FLTINV, 0},
        {"two equal rows", 24, {{7, {0, 0, 0, 0, 0, 0, 0, 0, 1}}}, 0, LU_SMALL_PIVOT},
        {"small last pivot", 24,
         {{23, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-20}}}, 0,
         LU_SMALL_LAST_PIVOT},
        {"zero row", 24, {{12, std::vector<double>(24, 0.0)}}, 0, LU_SMALL_PIVOT},
    };
    for (const patched_system& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> a(static_cast<std::size_t>(c.n) * c.n, 0.0);
        for (int32_t i = 0; i < c.n; ++i) a[static_cast<std::size_t>(i) * c.n + i] = 1.0;
        for (const auto& [i, row] : c.rows) std::copy(row.begin(), row.end(), a.begin() + static_cast<std::ptrdiff_t>(i) * c.n);
        for (const uint32_t entry : {fp::module_mode_of(fp::control_all_masked), fp::control_all_masked}) {
            auto solve = [&] {
                std::vector<double> m = a, b(c.n, 1.0), work(work_doubles(c.n));
                fp::write_control(entry);
                const int32_t code = lu_solve(m.data(), b.data(), c.n, 1, work.data(), LU_FACTOR_SOLVE);
                fp::write_control(fp::control_all_masked);
                return std::make_pair(code, b);
            };
            if (c.si_code != 0) {
                EXPECT_EXIT(testing::run_expecting_fpe([&] { solve(); }),
                            ::testing::ExitedWithCode(testing::exit_code_for_fpe(c.si_code)), "")
                    << std::hex << "entry 0x" << entry;
            } else {
                const auto [code, b] = solve();
                EXPECT_EQ(code, c.code) << std::hex << "entry 0x" << entry;
                EXPECT_EQ(b, std::vector<double>(c.n, 1.0));
            }
        }
    }
}

}  // namespace
}  // namespace mobrelva
