// Cost of one normal_cdf and one exp_rational call on spreads of arguments.
#include <array>
#include <cstddef>

#include <benchmark/benchmark.h>

#include "numeric/exp_rational.h"
#include "numeric/normal_cdf.h"

namespace {

template <std::size_t n>
std::array<double, n> spread(double from, double to) {
    std::array<double, n> values{};
    // An even grid over the range visited in the order i * 389 mod n (a
    // permutation, 389 being odd and n a power of two), so that successive
    // arguments fall in unrelated rows.
    static_assert((n & (n - 1)) == 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i * 389) % n;
        values[i] = from + (to - from) * (static_cast<double>(j) + 0.5) / static_cast<double>(n);
    }
    return values;
}

template <double (*function)(double)>
void run(benchmark::State& state, const std::array<double, 1024>& arguments) {
    for (auto _ : state) {
        for (double x : arguments) benchmark::DoNotOptimize(function(x));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(arguments.size()));
}

void normal_cdf_over_minus8_to_8(benchmark::State& state) {
    static const auto arguments = spread<1024>(-8, 8);
    run<mobrelva::normal_cdf>(state, arguments);
}
BENCHMARK(normal_cdf_over_minus8_to_8);

void normal_cdf_table_only(benchmark::State& state) {
    static const auto arguments = spread<1024>(-6, 6);
    run<mobrelva::normal_cdf>(state, arguments);
}
BENCHMARK(normal_cdf_table_only);

void normal_cdf_rational_tail(benchmark::State& state) {
    static const auto arguments = spread<1024>(-38, -6);
    run<mobrelva::normal_cdf>(state, arguments);
}
BENCHMARK(normal_cdf_rational_tail);

void exp_rational_non_positive(benchmark::State& state) {
    static const auto arguments = spread<1024>(-708, 0);
    run<mobrelva::exp_rational>(state, arguments);
}
BENCHMARK(exp_rational_non_positive);

void exp_rational_kernel_range(benchmark::State& state) {
    static const auto arguments = spread<1024>(-50, 0);  // e^(-z^2/2) of kernel entries
    run<mobrelva::exp_rational>(state, arguments);
}
BENCHMARK(exp_rational_kernel_range);

}  // namespace
