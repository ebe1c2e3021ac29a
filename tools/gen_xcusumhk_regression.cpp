// Writes the XCUSUMHK regression table (see tools/xcusumhk_regression.h):
// a fixed set of requests through the stand-in host and what the module
// gave back for each.  The requests are:
//   - chosen ones: refusals of the count, the type and the numbers, the
//     design check's refusals (at mu0 and at mu1), faults, a failure at the
//     last k update an inner loop allows, a mean of -0, starts far from the
//     design;
//   - a grid of the usual standardised designs, mu0 = 0, both schemes;
//   - pseudo-random ones from a fixed seed (splitmix64): both schemes, any
//     spelling of the type, mu0 = 0 for half of them, the means and the
//     requirements in either order, a starting h for some, so that
//     converged designs, no scheme, failed searches and faults all occur.
//
// Usage: gen_xcusumhk_regression MODULE.so OUTPUT.tsv   (OUTPUT "-": stdout)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/module_loader.h"
#include "host/service_vector.h"
#include "tools/xcusumhk_regression.h"

namespace {

using mobrelva_regression::Request;
using mobrelva_regression::Row;

constexpr char unsettled_message[] = "XCUSUMHK: the search did not settle";
constexpr int unsettled_rows_kept = 12;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Request req(const char* type, double m2, double m3, double a4, double a5, std::optional<double> h0 = std::nullopt) {
    Request r{type, m2, m3, a4, a5, h0, 7};
    r.count = mobrelva_regression::slot_count(r);
    return r;
}

void chosen(std::vector<Request>& out) {
    // The argument count and the type text.
    Request six = req("O", 0, 1, 500, 10);
    six.count = 6;
    Request nine = req("T", 0, 1, 370, 12, 4.0);
    nine.count = 9;
    out.push_back(six);
    out.push_back(nine);
    for (const char* type : {"", "X", "ONE", "ONESIDE", "TWOSIDEDX", "o", "t", "OneSided", "twosided", "O ", " T"})
        out.push_back(req(type, 0, 1, 500, 10));
    // Numbers that describe no scheme.
    for (const Request& r : {req("O", nan, 1, 500, 10), req("T", 0, -inf, 500, 10), req("O", 0, 1, inf, 10),
                             req("T", 0, 1, 500, nan), req("O", 0, 1, 500, 10, nan), req("O", 0, 1, 500, 10, inf),
                             req("O", 0, 1, 0.5, 10), req("T", 0, 1, 500, 1), req("O", 0, 1, -3, 10),
                             req("T", 0, 1, 10, 10), req("O", 1, 1, 500, 10), req("T", -0.0, 0.0, 500, 10),
                             req("O", 0, 1, 500, 10, 0.0), req("T", 0, 1, 500, 10, -2.0),
                             req("X", nan, 1, 0, 10), req("O", 0, 1, 0.99999999, 10)})
        out.push_back(r);
    // A huge finite requirement: the evaluation at h = 4 divides by zero.
    out.push_back(req("O", 0, 1, 1e308, 10));
    // Faults: P(0) rounds to 1 and N / (1 - P) divides by zero.
    out.push_back(req("O", 0, 3.197, 5676.6, 4.81, 29.39));
    out.push_back(req("O", 0, 2.614, 314.3, 27.218, 27.04));
    out.push_back(req("T", -2.275, -0.877, 10597.3, 35.99));
    // Refused by the design check.
    out.push_back(req("T", 0, 2.922, 10630, 8.812));
    out.push_back(req("O", 2.4864864433268883, -2.397283357611911, 9.3279769077037535, 113.85293940686479, 1.304005));
    out.push_back(req("O", 0, 0.9449094, 500, 10));
    out.push_back(req("O", -1.649, 1.217, 521.2, 27.47, 33.15));
    // ... one that misses at mu1 only.
    out.push_back(req("T", 2.2381, 4.415, 22.021, 9.064));
    // The run-length evaluation fails at the 25th k update of an inner
    // loop; with 24 allowed, the search would end in "no scheme" instead.
    out.push_back(req("T", 2.6199626116801271, 0.15677040449690072, 597.54221614625749, 22.632235131747361,
                      6.4274383163754374));
    // Designs either side of h = 12, and no scheme.
    out.push_back(req("O", 0, 1, 500, 10, 30));
    out.push_back(req("T", 0, 0.27, 11794.1, 188.42, 24.1));
    out.push_back(req("O", 0, 0.493, 247.7, 37.6, 10.8));
    out.push_back(req("O", 0, 1.331, 19815.2, 15.89, 17.1));
    out.push_back(req("O", 0, 1, 500, 5));
    // Means of -0 and +0, either order: the two-sided scheme at a mean of
    // zero of either sign.
    for (const char* type : {"O", "T"}) {
        out.push_back(req(type, -0.0, 1, 500, 10));
        out.push_back(req(type, 1, -0.0, 10, 500));
        out.push_back(req(type, -1, 0.0, 500, 10));
        out.push_back(req(type, -1, -0.0, 500, 10));
    }
}

void grid(std::vector<Request>& out) {
    for (const char* type : {"O", "T"})
        for (const double shift : {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0})
            for (const double a0 : {100.0, 370.0, 500.0, 1000.0, 5000.0})
                for (const double a1 : {2.0, 5.0, 10.0, 20.0, 40.0}) out.push_back(req(type, 0, shift, a0, a1));
}

// splitmix64 (Steele, Lea and Flood 2014): a fixed stream of 64-bit words.
struct splitmix64 {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double log_between(double lo, double hi) { return std::exp(between(std::log(lo), std::log(hi))); }
    bool chance(double p) { return uniform() < p; }
};

// x rounded to `digits` significant decimal digits, as a user would type it.
double typed(double x, int digits) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
    return std::strtod(buffer, nullptr);
}

void random_requests(std::vector<Request>& out, int count) {
    static const char* const types[] = {"O", "T", "ONESIDED", "TWOSIDED", "o", "t", "OneSided", "twoSided"};
    splitmix64 g{20240613};
    for (int i = 0; i < count; ++i) {
        const char* type = types[g.next() % 8];
        const double mu0 = g.chance(0.5) ? 0.0 : typed(g.between(-3, 3), 4);
        const double mu1 = typed(mu0 + g.between(0.1, 3.5), 4);
        const double a0 = typed(g.log_between(20, 20000), 5);
        const double a1 = typed(g.log_between(1.5, 300), 5);
        std::optional<double> h0;
        if (g.chance(0.35)) h0 = typed(g.between(0.5, 40), 4);
        const bool swap_means = g.chance(0.3), swap_arls = g.chance(0.3);
        out.push_back(req(type, swap_means ? mu1 : mu0, swap_means ? mu0 : mu1, swap_arls ? a1 : a0,
                          swap_arls ? a0 : a1, h0));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_xcusumhk_regression MODULE.so OUTPUT.tsv\n");
        return 2;
    }
    mobrelva_host::ServiceVector services;
    services.capture_messages(true);
    mobrelva_host::Module module(services);
    if (const mobrelva_host::HostStatus loaded = module.load(argv[1]); !loaded) {
        std::fprintf(stderr, "gen_xcusumhk_regression: %s\n", loaded.reason().c_str());
        return 1;
    }

    std::vector<Request> requests;
    chosen(requests);
    grid(requests);
    random_requests(requests, 1000);

    std::ofstream file;
    const bool to_stdout = std::string(argv[2]) == "-";
    if (!to_stdout) file.open(argv[2]);
    std::ostream& out = to_stdout ? std::cout : file;
    out << "# XCUSUMHK regression table, written by tools/gen_xcusumhk_regression.\n"
           "# type\tmean_2\tmean_3\tarl_4\tarl_5\th0\tcount\tfault\tstatus\terror_flag\th_bits\tk_bits\t"
           "message_count\tmessages...\n";
    std::map<std::string, int> tally;
    int unsettled = 0;
    for (const Request& r : requests) {
        const Row row{r, mobrelva_regression::run(module, r)};
        // A search that does not settle takes its 1000 outer steps, some
        // hundred times a design's time: the table keeps the first few.
        if (!row.outcome.messages.empty() && row.outcome.messages[0].rfind(unsettled_message, 0) == 0 &&
            ++unsettled > unsettled_rows_kept)
            continue;
        out << mobrelva_regression::format_row(row) << '\n';
        const std::string what = row.outcome.fault != mobrelva_host::FaultKind::none
                                     ? std::string("fault ") + mobrelva_regression::fault_word(row.outcome.fault)
                                 : row.outcome.status != 0      ? "failure status"
                                 : row.outcome.messages.empty() ? "design"
                                                                : "no scheme";
        ++tally[what];
    }
    if (!out) {
        std::fprintf(stderr, "gen_xcusumhk_regression: cannot write %s\n", argv[2]);
        return 1;
    }
    for (const auto& [what, n] : tally) std::fprintf(stderr, "%6d  %s\n", n, what.c_str());
    return 0;
}
