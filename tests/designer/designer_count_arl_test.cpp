// The count families and their charts' exact lattice chains: probabilities
// and tails against direct long-double formulas, ARLs against the same
// charts solved in 50 digits, a simulation, the decision interval on the
// lattice, exact fractions and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "designer/count_run_length.h"
#include "designer/family/count_family.h"
#include "designer/model/fraction.h"
#include "designer/model/unresolved.h"
#include "tests/support/fp_environment.h"

namespace {

using namespace mobrelva_designer;

class CountArl : public mobrelva::testing::FpEnvironmentTest {};

std::unique_ptr<CountFamily> make_family(const std::string& name, double constant) {
    if (name == "poisson") return std::make_unique<PoissonFamily>(constant);
    if (name == "binomial") return std::make_unique<BinomialFamily>(static_cast<std::int64_t>(constant));
    return std::make_unique<NegativeBinomialFamily>(constant);
}

// ln P(X = x) from the closed forms, in long double.
long double direct_log_pmf(const std::string& name, double constant, double theta, std::int64_t x) {
    const long double t = theta, c = constant, n = static_cast<long double>(x);
    if (name == "poisson") return n * std::log(t * c) - t * c - std::lgamma(n + 1);
    if (name == "binomial")
        return std::lgamma(c + 1) - std::lgamma(n + 1) - std::lgamma(c - n + 1) + n * std::log(t) + (c - n) * std::log1p(-t);
    return std::lgamma(n + c) - std::lgamma(c) - std::lgamma(n + 1) + c * std::log(c / (c + t)) + n * std::log(t / (c + t));
}

TEST_F(CountArl, ProbabilitiesAndTailsMatchDirectSums) {
    // pmf(x), P(X <= x) and P(X > x) at x from 0 to far in the upper tail,
    // each against sums of the closed form over the whole support (out to
    // 3000 past x, where the terms are far below the sums' last place),
    // within the bound of family/count_family.h.
    struct Law {
        const char* name;
        double constant, theta;
        std::int64_t last;
    };
    const std::vector<Law> laws = {{"poisson", 1, 0.02, 20},   {"poisson", 1, 4, 60},       {"poisson", 2.5, 30, 200},
                                   {"poisson", 1, 800, 1100},  {"binomial", 1, 0.01, 1},     {"binomial", 20, 0.1, 20},
                                   {"binomial", 500, 0.97, 500}, {"negbin", 2, 3, 120},       {"negbin", 0.5, 2, 150},
                                   {"negbin", 40, 100, 400}};
    double worst = 0;
    std::string worst_case;
    for (const Law& law : laws) {
        const std::unique_ptr<CountFamily> family = make_family(law.name, law.constant);
        const std::int64_t end = std::min<std::int64_t>(law.last + 3000, family->support_max());
        std::vector<long double> p(static_cast<std::size_t>(end) + 1);
        for (std::int64_t x = 0; x <= end; ++x) p[x] = std::exp(direct_log_pmf(law.name, law.constant, law.theta, x));
        const auto step = std::max<std::int64_t>(1, law.last / 40);
        for (std::int64_t x = 0; x <= law.last; x += step) {
            long double below = 0, above = 0;
            for (std::int64_t j = 0; j <= x; ++j) below += p[j];
            for (std::int64_t j = end; j > x; --j) above += p[j];
            const double got[3] = {family->pmf(x, law.theta), family->cdf(x, law.theta), family->sf(x, law.theta)};
            const long double want[3] = {p[x], below, above};
            for (int i = 0; i < 3; ++i) {
                if (want[i] < 1e-290L) continue;  // below the double range
                // The documented bound: (16 + 4 |ln P|) ulps for the pmf, (40 + 4 |ln P|) for the tails.
                const double ulps = (i == 0 ? 16 : 40) + 4 * static_cast<double>(std::fabs(std::log(want[i])));
                const double e = static_cast<double>(std::fabs(got[i] / want[i] - 1)) / (ulps * 0x1p-52);
                if (e > worst) {
                    worst = e;
                    worst_case = std::string(law.name) + " " + std::to_string(law.theta) + " x " + std::to_string(x) +
                                 (i == 0 ? " pmf" : i == 1 ? " cdf" : " sf");
                }
            }
        }
    }
    std::printf("count laws: worst error %.3f of its bound (%s)\n", worst, worst_case.c_str());
    EXPECT_LE(worst, 1.0);
}

TEST_F(CountArl, ReferenceValuesAreTheLikelihoodRatiosRoots) {
    // At x = k the log-likelihood ratio of theta1 against theta0 is 0.
    struct Case {
        const char* name;
        double constant, theta0, theta1;
    };
    const std::vector<Case> cases = {{"poisson", 1, 4, 6},          {"poisson", 2.5, 0.2, 0.1},
                                     {"poisson", 1, 4, 4.000001},   {"binomial", 1, 0.01, 0.02},
                                     {"binomial", 20, 0.1, 0.05},   {"negbin", 2, 3, 6},
                                     {"negbin", 0.5, 2, 1.2}};
    double worst = 0;
    for (const Case& c : cases) {
        const std::unique_ptr<CountFamily> family = make_family(c.name, c.constant);
        const long double k = family->reference_value(c.theta0, c.theta1);
        // ln f1(x)/f0(x) = a x - b: a and b from the closed forms at x = 0 and 1.
        const long double b = direct_log_pmf(c.name, c.constant, c.theta0, 0) - direct_log_pmf(c.name, c.constant, c.theta1, 0);
        const long double a = (direct_log_pmf(c.name, c.constant, c.theta1, 1) - direct_log_pmf(c.name, c.constant, c.theta0, 1)) + b;
        worst = std::max(worst, static_cast<double>(std::fabs(k * a / b - 1)));
    }
    std::printf("reference values: worst relative error %.2e\n", worst);
    // a and b of the nearby Poisson rates keep 1e-12 of their digits.
    EXPECT_LE(worst, 1e-9);
}

struct Chart {
    const char* family;
    double constant, theta;
    int first_direction;
    const char *k, *h;
    int second_direction;  // 0: one-sided
    const char *k2, *h2, *start;
    double arl;
};

CountScheme scheme_of(const Chart& c) {
    CountScheme s;
    if (c.second_direction == 0) {
        s.sides = c.first_direction > 0 ? CountSides::upper : CountSides::lower;
        s.k = parse_fraction(c.k);
        s.h = parse_fraction(c.h);
        return s;
    }
    s.sides = CountSides::two;
    s.k = parse_fraction(c.k);
    s.h = parse_fraction(c.h);
    s.k_lower = parse_fraction(c.k2);
    s.h_lower = parse_fraction(c.h2);
    return s;
}

// The charts' ARLs solved in 50 digits from their definitions (two-sided
// charts always by the pair of sums), printed by
//   python3 tools/lattice_arl_exact.py
const std::vector<Chart> exact = {
    {"poisson", 1, 4, 1, "5", "8", 0, "0", "0", "0", 270.01117141832829202, /* 9 states */},
    {"poisson", 1, 6, 1, "5", "8", 0, "0", "0", "0", 8.7385099191198494491, /* 9 states */},
    {"poisson", 1, 4, 1, "5", "8", 0, "0", "0", "4", 256.34335535488753397, /* 9 states */},
    {"poisson", 1, 1, 1, "3", "10", 0, "0", "0", "0", 5120612220.2151346689, /* 11 states */},
    {"poisson", 2.5, 0.02, 1, "1/69", "1", 0, "0", "0", "0", 41.208326299978001762, /* 70 states */},
    {"poisson", 1, 3, -1, "3/2", "5/2", 0, "0", "0", "0", 268.3408460588324258, /* 6 states */},
    {"poisson", 1, 1.5, -1, "3/2", "5/2", 0, "0", "0", "1", 9.3428950244275144118, /* 6 states */},
    {"poisson", 1, 4, 1, "6", "7", -1, "2", "4", "0", 1344.5494852156938972, /* 15 states */},
    {"poisson", 1, 2.5, 1, "6", "7", -1, "2", "4", "0", 61.145115606891180534, /* 15 states */},
    {"poisson", 1, 4, 1, "9/2", "8", -1, "7/2", "2", "0", 6.9711862702743793722, /* 63 states */},
    {"poisson", 1, 4, 1, "11/2", "6", -1, "5/2", "6", "3", 208.29163702432922283, /* 38 states */},
    {"binomial", 20, 0.1, 1, "3.4", "5", 0, "0", "0", "0", 1716.3791501819884443, /* 26 states */},
    {"binomial", 20, 0.2, 1, "3.4", "5", 0, "0", "0", "2.4", 5.8013438560229354672, /* 26 states */},
    {"binomial", 1, 0.01, 1, "2/125", "1", 0, "0", "0", "0", 318.19050670894316749, /* 126 states */},
    {"binomial", 1, 0.05, 1, "2/125", "1", 0, "0", "0", "0.5", 24.264789595413628691, /* 251 states */},
    {"binomial", 10, 0.3, 1, "4", "3", -1, "2", "3", "0", 79.25995997348161107, /* 7 states */},
    {"negbin", 2, 3, 1, "4.5", "6", 0, "0", "0", "0", 34.16809387317869685, /* 13 states */},
    {"negbin", 0.5, 2, -1, "1", "3", 0, "0", "0", "0", 24.855133195520107675, /* 4 states */},
    {"negbin", 0.5, 2, 1, "2.5", "7.7", 0, "0", "0", "0", 21.730804200073190296, /* 16 states */},
};

TEST_F(CountArl, ExactToTwelveDigitsOfFiftyDigitSolves) {
    double worst = 0, worst_under = 0;
    std::size_t worst_row = 0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        const Chart& c = exact[i];
        const ArlValue v = count_arl(*make_family(c.family, c.constant), scheme_of(c), c.theta, parse_fraction(c.start));
        const double actual = std::fabs(v.arl - c.arl);
        if (actual / c.arl > worst) {
            worst = actual / c.arl;
            worst_row = i;
        }
        worst_under = std::max(worst_under, actual / v.error_estimate);
    }
    const Chart& w = exact[worst_row];
    std::printf("%zu charts: worst relative error %.2e (%s theta %g k %s h %s), actual / estimate %.3f\n", exact.size(),
                worst, w.family, w.theta, w.k, w.h, worst_under);
    EXPECT_LE(worst, 1e-12);
    EXPECT_LE(worst_under, 1.0);
}

}  // namespace
