// Cost of the dense solver at the module's order 24: one factor-and-solve
// plus one solve with the stored factors (what every one-sided evaluation
// does first), a solve alone, and the row update of 23 elements.  The parts
// of the row update are measured too: the bare BLAS call and the control-word
// switches around it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "numeric/fp_control.h"
#include "numeric/lu_solve.h"
#include "numeric/row_axpy.h"

extern "C" void daxpy_(const int32_t* n, const double* alpha, const double* x, const int32_t* incx, double* y,
                       const int32_t* incy);

namespace {

constexpr int32_t order = 24;

// I - K with K(i, j) = w f(x_j - x_i - d): the midpoint rule on [0, h] for a
// normal kernel, the shape of the module's Nystrom systems (diagonally
// dominant, every entry of K positive).
std::vector<double> kernel_system() {
    const double h = 4.0, d = 0.5, w = h / order;
    std::vector<double> a(order * order);
    for (int32_t i = 0; i < order; ++i) {
        for (int32_t j = 0; j < order; ++j) {
            const double z = (j - i) * w - d;
            a[i * order + j] = (i == j ? 1.0 : 0.0) - w * std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI);
        }
    }
    return a;
}

struct solver_data {
    std::vector<double> a0 = kernel_system();
    std::vector<double> a = a0;
    std::vector<double> b0 = std::vector<double>(order, 0.25);
    std::vector<double> b = b0;
    std::vector<double> c = std::vector<double>(order, 1.0);
    std::vector<double> work = std::vector<double>(3 * order + order / 2);
};

void BM_lu_factor_solve_and_solve_24(benchmark::State& state) {
    mobrelva::fp::set_module_mode();
    solver_data s;
    for (auto _ : state) {
        std::memcpy(s.a.data(), s.a0.data(), sizeof(double) * s.a.size());
        std::memcpy(s.b.data(), s.b0.data(), sizeof(double) * order);
        std::fill(s.c.begin(), s.c.end(), 1.0);
        benchmark::DoNotOptimize(mobrelva::lu_solve(s.a.data(), s.b.data(), order, 1, s.work.data(),
                                                    mobrelva::LU_FACTOR_SOLVE));
        benchmark::DoNotOptimize(mobrelva::lu_solve(s.a.data(), s.c.data(), order, 1, s.work.data(),
                                                    mobrelva::LU_SOLVE_ONLY));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_lu_factor_solve_and_solve_24);

// The copies that the benchmark above does besides the solver.
void BM_copy_system_24(benchmark::State& state) {
    solver_data s;
    for (auto _ : state) {
        std::memcpy(s.a.data(), s.a0.data(), sizeof(double) * s.a.size());
        std::memcpy(s.b.data(), s.b0.data(), sizeof(double) * order);
        std::fill(s.c.begin(), s.c.end(), 1.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copy_system_24);

void BM_lu_solve_only_24(benchmark::State& state) {
    mobrelva::fp::set_module_mode();
    solver_data s;
    mobrelva::lu_solve(s.a.data(), s.b.data(), order, 1, s.work.data(), mobrelva::LU_FACTOR_SOLVE);
    for (auto _ : state) {
        std::fill(s.c.begin(), s.c.end(), 1.0);
        benchmark::DoNotOptimize(mobrelva::lu_solve(s.a.data(), s.c.data(), order, 1, s.work.data(),
                                                    mobrelva::LU_SOLVE_ONLY));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_lu_solve_only_24);

// The first elimination step's update, in place (through the BLAS).  The
// sign of alpha alternates so that the row stays bounded.
void BM_row_axpy_23(benchmark::State& state) {
    mobrelva::fp::set_module_mode();
    std::vector<double> y(23, 1.0), x(23, 0.5);
    double alpha = 0.001;
    for (auto _ : state) {
        mobrelva::row_axpy(y.data(), y.data(), x.data(), 23, alpha);
        alpha = -alpha;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_row_axpy_23);

// The same update into a separate output: computed inline.
void BM_row_axpy_23_separate_output(benchmark::State& state) {
    mobrelva::fp::set_module_mode();
    std::vector<double> y(23, 1.0), out(23), x(23, 0.5);
    double alpha = 0.001;
    for (auto _ : state) {
        mobrelva::row_axpy(out.data(), y.data(), x.data(), 23, alpha);
        alpha = -alpha;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_row_axpy_23_separate_output);

// All the row updates of one factorisation of order 24 that go to the BLAS:
// m updates of m elements for m = 3 .. 23, 273 calls.  Through row_axpy and
// as bare BLAS calls without the control-word switches.
template <bool bare>
void row_updates_of_factorisation(benchmark::State& state) {
    mobrelva::fp::set_module_mode();
    std::vector<double> y(order, 1.0), x(order, 0.5);
    double alpha = 0.001;
    const int32_t one = 1;
    if (bare) mobrelva::fp::write_control(mobrelva::fp::control_all_masked);
    for (auto _ : state) {
        for (int32_t m = 3; m < order; ++m) {
            for (int32_t r = 0; r < m; ++r) {
                if (bare) {
                    daxpy_(&m, &alpha, x.data(), &one, y.data(), &one);
                } else {
                    mobrelva::row_axpy(y.data(), y.data(), x.data(), m, alpha);
                }
                alpha = -alpha;
            }
        }
        benchmark::ClobberMemory();
    }
    mobrelva::fp::set_module_mode();
}
void BM_row_updates_of_factorisation_24(benchmark::State& state) { row_updates_of_factorisation<false>(state); }
void BM_bare_daxpy_of_factorisation_24(benchmark::State& state) { row_updates_of_factorisation<true>(state); }
BENCHMARK(BM_row_updates_of_factorisation_24);
BENCHMARK(BM_bare_daxpy_of_factorisation_24);

// The control-word work around one BLAS call: write all-masked, read the
// flags, re-establish the module's mode (a read and a write).
void BM_control_switch(benchmark::State& state) {
    for (auto _ : state) {
        mobrelva::fp::write_control(mobrelva::fp::control_all_masked);
        benchmark::DoNotOptimize(mobrelva::fp::read_control());
        mobrelva::fp::set_module_mode();
    }
}
BENCHMARK(BM_control_switch);

}  // namespace
