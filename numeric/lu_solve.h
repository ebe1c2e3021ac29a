#pragma once

#include <cstdint>

namespace mobrelva {

// Modes of lu_solve.  Any mode other than 0 and 2 solves with the stored
// factorisation.
inline constexpr int32_t LU_FACTOR_SOLVE = 0;
inline constexpr int32_t LU_SOLVE_ONLY = 1;
inline constexpr int32_t LU_DETERMINANT = 2;

// Result codes.
inline constexpr int32_t LU_OK = 0;
inline constexpr int32_t LU_ZERO_ROW = 1;          // a row of the input was entirely zero
inline constexpr int32_t LU_SMALL_PIVOT = 2;       // a scaled pivot of steps 0..n-2 below the limit
inline constexpr int32_t LU_SMALL_LAST_PIVOT = 3;  // the last scaled pivot below the limit
inline constexpr int32_t LU_DET_OVERFLOW = 100;    // the determinant overflows

inline constexpr double lu_pivot_limit = 5.684341886080804e-14;

// Gaussian elimination with scaled partial pivoting; rows stay in place and
// the row order is recorded.  a: n x n by rows, factored in place.  b: n x nrhs
// by rows, replaced by the solutions (determinant mode: one double receiving
// the determinant).  work: y, p, s (n doubles each), then perm (n int32).
int32_t lu_solve(double* a, double* b, int32_t n, int32_t nrhs, double* work, int32_t mode);

}  // namespace mobrelva
