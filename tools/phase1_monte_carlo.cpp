// Monte Carlo of conditional ARLs over Phase I samples, for the literals of
// tests/designer/designer_estimated_parameters_test.cpp.
//
// Each replicate draws a Phase I sample as it is taken: m subgroups of n
// normal observations, the grand mean as mu0hat and the sample (n = 1) or
// pooled (n >= 2) standard deviation as sigmahat, or sigma known.  The
// chart on (Xbar - mu0hat) / (sigmahat / sqrt n) with (k, h) from s is the
// chart on Xbar in units of sigma / sqrt n with (k W, h W) from s W, offset
// by mu0hat: its CARL at the shift delta is the engine's arl() of that
// scheme at delta - (mu0hat - mu0) / (sigma / sqrt n).  This uses the
// reduction's algebra only, not the laws of Z and W that the quadrature
// integrates over.  Prints one table row per case: P(CARL >= a), the
// 10/50/90% quantiles and the mean CARL, each with its standard error
// (quantiles: half the spread of the order statistics at N p +- sqrt(N p
// (1 - p))).
//
// Run once, offline: build/tools/phase1_monte_carlo [replicates] (default 1e6).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "designer/run_length.h"
#include "tools/phase1_case.h"

namespace {

using namespace mobrelva_designer;
using Case = designer_test::Phase1Case;

const Case cases[] = {
    {Sides::two, 0.5, 4.7738, 0, 0, 100, 1, false, 370},  {Sides::two, 0.5, 4.7738, 0, 0, 50, 1, false, 370},
    {Sides::two, 0.5, 4.0, 0, 0.5, 50, 5, false, 20},     {Sides::two, 0.5, 4.0, 0, 0, 30, 1, true, 150},
    {Sides::two, 0.25, 8.0, 2, 0.25, 80, 5, true, 100},   {Sides::one, 0.5, 5.0, 0, 0, 25, 1, false, 400},
    {Sides::one, 0.5, 4.0, 0, 1, 200, 5, false, 8},       {Sides::one, 0.5, 4.0, 0, 0, 25, 5, true, 300},
    {Sides::one, 0.5, 4.0, 2, 0, 100, 1, false, 200},     {Sides::one, 1.0, 2.5, 0, 0.75, 40, 1, false, 15},
};

double carl(const Case& c, std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    double sum = 0, squares = 0;
    for (long long i = 0; i < c.m; ++i) {
        double subgroup = 0, values[64];
        for (int j = 0; j < c.n; ++j) subgroup += (values[j] = normal(rng));
        const double mean = subgroup / c.n;
        sum += mean;
        if (c.n == 1) {
            squares += mean * mean;
        } else {
            for (int j = 0; j < c.n; ++j) squares += (values[j] - mean) * (values[j] - mean);
        }
    }
    const double grand = sum / c.m;
    double w = 1;
    if (!c.sigma_known) {
        // n = 1: S^2 = (sum x^2 - m xbar^2) / (m - 1); n >= 2: the pooled variance.
        const double variance = c.n == 1 ? (squares - c.m * grand * grand) / (c.m - 1) : squares / (c.m * (c.n - 1.0));
        w = std::sqrt(variance);
    }
    // mu0hat - mu0 in units of sigma / sqrt n: the grand mean of subgroup means
    // (each N(0, 1/n) in units of sigma) times sqrt n.
    const double z = grand * std::sqrt(static_cast<double>(c.n));
    return arl({c.sides, c.k * w, c.h * w}, c.delta - z, c.start * w).arl;
}

}  // namespace

int main(int argc, char** argv) {
    const long long replicates = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    int index = 0;
    for (const Case& c : cases) {
        std::vector<double> values(replicates);
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                std::mt19937_64 rng(1000003ULL * (index + 1) + t);
                for (long long i = t; i < replicates; i += threads) values[i] = carl(c, rng);
            });
        for (std::thread& t : pool) t.join();
        const double n = static_cast<double>(replicates);
        double at_least = 0, mean = 0;
        for (double v : values) {
            at_least += v >= c.a;
            mean += v;
        }
        at_least /= n;
        mean /= n;
        double var = 0;
        for (double v : values) var += (v - mean) * (v - mean);
        std::sort(values.begin(), values.end());
        auto order = [&](double rank) {
            return values[std::clamp(static_cast<long long>(std::floor(rank)), 0LL, replicates - 1)];
        };
        std::printf("    {{%s, %.17g, %.17g, %g, %g, %lld, %d, %s, %g}, {%.6f, %.2g}",
                    c.sides == Sides::one ? "one" : "two",
                    c.k, c.h, c.start, c.delta, c.m, c.n, c.sigma_known ? "true" : "false", c.a, at_least,
                    std::sqrt(at_least * (1 - at_least) / n));
        for (double p : {0.1, 0.5, 0.9}) {
            const double half = std::sqrt(n * p * (1 - p));
            std::printf(p == 0.5 ? ",\n     {%.7g, %.2g}" : ", {%.7g, %.2g}", order(n * p),
                        0.5 * (order(n * p + half) - order(n * p - half)));
        }
        std::printf(", {%.7g, %.2g}},\n", mean, std::sqrt(var / (n * (n - 1))));
        ++index;
    }
}
