// The run-length record: switches, work-area pointers, intermediate solutions
// and results of one evaluation of a CUSUM scheme's average run length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mobrelva {

struct rl_record {
    int32_t node_count;        // n, number of quadrature nodes (24)
    int32_t skip_dh;           // nonzero: no derivatives with respect to h
    int32_t two_sided;         // 1: two-sided scheme; otherwise the upper one-sided scheme
    int32_t caller_flag;       // the caller's own; never touched by the evaluation
    int32_t avx2;              // nonzero: the processor has AVX2 (numeric/cpu_features.h)
    double* nodes;             // x_0 .. x_{n-1}, ascending in [0, h]
    double* work;              // the caller's work area of rl_work_doubles doubles
    double* solver_work;       // lu_solve's scratch: y, p, s (n doubles each), perm (n int32)
    double* system_matrix;     // I + c K', factored in place
    double* kernel_matrix;     // K'(i, j) = -w_j exp(-(x_j - x_i - d)^2 / 2)
    double* start_row;         // w_j exp(-(x_j - d)^2 / 2)
    double arl;                // run length from the start value 0
    double arl_dk;             // d arl / dk
    double arl_dh;             // d arl / dh (only when skip_dh is 0)
    double* cycle_at_nodes;    // N(x_j)
    double* return_at_nodes;   // P(x_j)
    double return_prob;        // P(0) of the side evaluated last
    double cycle_length;       // N(0) of the side evaluated last
    double cycle_length_dk;    // dN(0)/dk = -dN(0)/dd
    double return_prob_dk;     // dP(0)/dk = -dP(0)/dd
    double cycle_length_dh;    // dN(0)/dh (only when skip_dh is 0)
    double return_prob_dh;     // dP(0)/dh (only when skip_dh is 0)
    double* sens_vector;       // scratch right-hand side / solution of the derivative equations
};

// The work area and its regions, in doubles from its start (n = 24).
inline constexpr int rl_nodes = 24;
inline constexpr std::size_t rl_work_doubles = 2000;
inline constexpr std::size_t rl_offset_nodes = 0;
inline constexpr std::size_t rl_offset_system_matrix = rl_offset_nodes + rl_nodes;
inline constexpr std::size_t rl_offset_kernel_matrix = rl_offset_system_matrix + rl_nodes * rl_nodes;
inline constexpr std::size_t rl_offset_start_row = rl_offset_kernel_matrix + rl_nodes * rl_nodes;
inline constexpr std::size_t rl_offset_sens_vector = rl_offset_start_row + rl_nodes;
inline constexpr std::size_t rl_offset_return_at_nodes = rl_offset_sens_vector + rl_nodes;
inline constexpr std::size_t rl_offset_cycle_at_nodes = rl_offset_return_at_nodes + rl_nodes;
inline constexpr std::size_t rl_offset_solver_work = rl_offset_cycle_at_nodes + rl_nodes;
// The solver's scratch: 3n doubles followed by n 32-bit integers.
inline constexpr std::size_t rl_solver_work_doubles = 3 * rl_nodes + (rl_nodes * sizeof(int32_t)) / sizeof(double);
inline constexpr std::size_t rl_used_doubles = rl_offset_solver_work + rl_solver_work_doubles;

static_assert(rl_offset_system_matrix == 24 && rl_offset_kernel_matrix == 600);
static_assert(rl_offset_start_row == 1176 && rl_offset_sens_vector == 1200);
static_assert(rl_offset_return_at_nodes == 1224 && rl_offset_cycle_at_nodes == 1248);
static_assert(rl_offset_solver_work == 1272 && rl_solver_work_doubles == 84);
static_assert(rl_used_doubles == 1356 && rl_used_doubles <= rl_work_doubles);

}  // namespace mobrelva
