// mobrelva-soak: many random design requests through the stand-in host.
//
//   mobrelva-soak [--count N] [--seed S] [--timeout T] [--module PATH] [--examples E]
//
// Draws N requests (default 20000) from a seeded generator: half of them
// realistic (acceptable mean 0 or near it, a shift of 0.25 to 3, an in-control
// requirement of 50 to 1e5 and an out-of-control one of 1.5 to 30), half over
// the whole extreme ranges (means anywhere in -3 to 3, requirements from 1.5
// to 1e6 on a log scale, in either order), with a start h absent or from 0.1
// to 30 on a log scale and a few ties (equal means or equal requirements).
// Each goes through the loaded module by call_xcusumhk, with the host's fault
// recovery and a time limit of T seconds (default: the host's 60 s).
//
// Prints a table of outcomes with the time per call, and up to E example
// inputs (default 3) of every outcome but convergence.  Exits 1 when a call
// ran into the time limit, returned with only one output set, had an unknown
// status or wrote past its type text; a crash of the host ends the
// program with the request that caused it printed on standard error.  The
// same seed gives the same requests on every machine (mt19937_64 and its own
// conversions to doubles).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/call.h"
#include "host/fault_report.h"
#include "host/module_loader.h"
#include "host/module_path.h"
#include "host/service_vector.h"

namespace {

using namespace mobrelva_host;

constexpr int32_t failure_status = 120836;
// From a decision interval of about 20 on, the 24-node quadrature's run
// lengths can be off from accurate ones by more than 1%, and by tens of
// percent further up (nodes about h/24 apart against a kernel of width 1),
// so designs there are counted apart.
constexpr double large_h = 20.0;
constexpr char first_message[] = "The value specified for the rejection level is low.";
constexpr char second_message_start[] = "A minimum value around ";

struct Options {
    long count = 20000;
    uint64_t seed = 1;
    double timeout = default_timeout_seconds;
    std::string module;
    int examples = 3;
};

// ---- reproducible draws ----

class Draw {
public:
    explicit Draw(uint64_t seed) : engine_(seed) {}
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1p-53; }  // [0, 1)
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double log_uniform(double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); }
    bool chance(double p) { return uniform() < p; }
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    std::mt19937_64 engine_;
};

struct Request {
    XcusumhkInputs inputs;
    bool realistic = false;
    bool two_sided = false;
};

std::string spelled(Draw& d, bool two_sided) {
    static const char* const words[2][2] = {{"O", "ONESIDED"}, {"T", "TWOSIDED"}};
    std::string s = words[two_sided][d.below(2)];
    for (char& c : s)
        if (d.chance(0.3)) c = static_cast<char>(c - 'A' + 'a');
    return s;
}

Request draw_request(Draw& d) {
    Request r;
    r.two_sided = d.chance(0.5);
    r.realistic = d.chance(0.5);
    XcusumhkInputs& in = r.inputs;
    in.type = spelled(d, r.two_sided);
    double mu0, mu1, a0, a1;
    if (r.realistic) {
        mu0 = d.chance(0.5) ? 0.0 : d.uniform(-0.5, 0.5);
        mu1 = mu0 + d.uniform(0.25, 3.0);
        a0 = d.log_uniform(50, 1e5);
        a1 = d.log_uniform(1.5, 30);
    } else {
        mu0 = d.uniform(-3, 3);
        mu1 = d.chance(0.03) ? mu0 : d.uniform(-3, 3);
        a0 = d.log_uniform(1.5, 1e6);
        a1 = d.chance(0.03) ? a0 : d.log_uniform(1.5, 1e6);
    }
    // Either order of each pair; the routine sorts them.
    if (d.chance(0.5)) std::swap(mu0, mu1);
    if (d.chance(0.5)) std::swap(a0, a1);
    in.mean1 = mu0;
    in.mean2 = mu1;
    in.arl1 = a0;
    in.arl2 = a1;
    if (d.chance(0.6)) in.h0 = d.log_uniform(0.1, 30);
    return r;
}

std::string describe(const Request& r) {
    char line[512];
    int n = std::snprintf(line, sizeof line, "call XCUSUMHK %s %.17g %.17g %.17g %.17g", r.inputs.type.c_str(),
                          r.inputs.mean1, r.inputs.mean2, r.inputs.arl1, r.inputs.arl2);
    if (r.inputs.h0 && n > 0 && static_cast<std::size_t>(n) < sizeof line)
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %.17g", *r.inputs.h0);
    return line;
}

// ---- a crash of the host names its request ----

char g_current[600];

void on_crash(int signal_number) {
    static const char head[] = "mobrelva-soak: the host crashed (signal) during: mobrelva-host ";
    ssize_t ignored = write(2, head, sizeof head - 1);
    ignored = write(2, g_current, std::strlen(g_current));
    ignored = write(2, "\n", 1);
    (void)ignored;
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// ---- outcomes ----

enum Outcome {
    converged,
    no_scheme,
    no_scheme_other_messages,
    failed_evaluation,
    failed_h_below_zero,
    failed_step_limit,
    failed_other,
    fault_invalid,
    fault_divide_by_zero,
    fault_overflow,
    fault_other,
    timed_out,
    half_set,
    converged_not_plausible,
    unknown_status,
    text_overrun,
    refused,
    outcome_count
};

const char* const outcome_names[outcome_count] = {
    "converged (h, k set)",
    "no scheme (the two messages)",
    "no scheme, other messages",
    "status 120836: run length failed",
    "status 120836: h fell below 0",
    "status 120836: step limit",
    "status 120836: other",
    "FP fault: invalid operation",
    "FP fault: division by zero",
    "FP fault: overflow",
    "FP fault: other",
    "TIMEOUT (time limit)",
    "ONE OUTPUT SET, THE OTHER MISSING",
    "converged, h or k not finite/h<0",
    "UNKNOWN STATUS",
    "WROTE PAST THE TYPE TEXT",
    "refused by the host",
};

// Outcomes that make the soak fail.
bool fatal(int o) {
    return o == timed_out || o == half_set || o == unknown_status || o == text_overrun || o == refused;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The run-length evaluation's diagnostic lines: "bad" with k and h when a
// side's P(0) is 1, and P(0), N(0) when N(0) is negative (two %25.17e fields).
bool is_diagnostic(const std::string& m) {
    return !m.empty() && m.back() == '\n' && (starts_with(m, "bad ") || m.size() == 53);
}

Outcome classify(const CallResult& r) {
    if (!r.called) return refused;
    if (!r.text_guard_intact) return text_overrun;
    switch (r.fault) {
        case FaultKind::none:
            break;
        case FaultKind::invalid:
            return fault_invalid;
        case FaultKind::divide_by_zero:
            return fault_divide_by_zero;
        case FaultKind::overflow:
            return fault_overflow;
        case FaultKind::other:
            return fault_other;
        case FaultKind::timeout:
            return timed_out;
    }
    if (r.h_missing != r.k_missing) return half_set;
    if (r.status == 0) {
        if (!r.h_missing) {
            if (!std::isfinite(r.h) || !std::isfinite(r.k) || r.h < 0) return converged_not_plausible;
            return converged;
        }
        // The two messages last; before them only the run-length
        // evaluation's diagnostic lines (P(0) = 1 or N(0) < 0).
        const std::size_t n = r.messages.size();
        bool two = n >= 2 && r.messages[n - 2] == first_message && starts_with(r.messages[n - 1], second_message_start);
        for (std::size_t i = 0; two && i + 2 < n; ++i) two = is_diagnostic(r.messages[i]);
        return two ? no_scheme : no_scheme_other_messages;
    }
    if (r.status != failure_status) return unknown_status;
    const std::string last = r.messages.empty() ? "" : r.messages.back();
    if (last.find("run-length computation failed") != std::string::npos) return failed_evaluation;
    if (last.find("fell below 0") != std::string::npos) return failed_h_below_zero;
    if (last.find("did not settle") != std::string::npos) return failed_step_limit;
    return failed_other;
}

struct Tally {
    long count = 0, one_sided = 0, two_sided = 0, realistic = 0;
    std::vector<double> ms;
    std::vector<std::string> examples;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

void print_row(const char* name, const Tally& t, long total) {
    double mean = 0;
    for (double x : t.ms) mean += x;
    if (!t.ms.empty()) mean /= static_cast<double>(t.ms.size());
    const double max = t.ms.empty() ? 0 : *std::max_element(t.ms.begin(), t.ms.end());
    std::printf("%-34s %7ld %6.2f%% %6ld %6ld %6ld %8.3f %8.3f %8.3f %9.3f\n", name, t.count,
                100.0 * static_cast<double>(t.count) / static_cast<double>(total), t.one_sided, t.two_sided,
                t.realistic, mean, percentile(t.ms, 0.5), percentile(t.ms, 0.99), max);
}

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        char* end = nullptr;
        if (a == "--count")
            o.count = std::strtol(v, &end, 10);
        else if (a == "--seed")
            o.seed = std::strtoull(v, &end, 10);
        else if (a == "--timeout")
            o.timeout = std::strtod(v, &end);
        else if (a == "--examples")
            o.examples = static_cast<int>(std::strtol(v, &end, 10));
        else if (a == "--module") {
            o.module = v;
            continue;
        } else
            return false;
        if (end == v || *end != '\0') return false;
    }
    return o.count > 0 && o.examples >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--count N] [--seed S] [--timeout SECONDS] [--module PATH] [--examples E]\n",
                     argv[0]);
        return 2;
    }
    if (options.module.empty()) options.module = default_module_path();

    ServiceVector services;
    services.capture_messages(true);
    Module module(services);
    if (const HostStatus loaded = module.load(options.module); !loaded) {
        std::fprintf(stderr, "mobrelva-soak: %s\n", loaded.reason().c_str());
        return 2;
    }
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGABRT}) signal(s, on_crash);

    Draw draw(options.seed);
    CallOptions call_options;
    call_options.timeout_seconds = options.timeout;
    Tally tallies[outcome_count], all;
    long converged_large_h = 0, converged_large_h_realistic = 0;
    const auto started = std::chrono::steady_clock::now();
    for (long i = 0; i < options.count; ++i) {
        const Request request = draw_request(draw);
        const std::string text = describe(request);
        std::snprintf(g_current, sizeof g_current, "%s", text.c_str());
        services.clear_messages();
        const auto t0 = std::chrono::steady_clock::now();
        const CallResult result = call_xcusumhk(module, request.inputs, call_options);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const Outcome o = classify(result);
        if (o == converged && result.h >= large_h) {
            ++converged_large_h;
            converged_large_h_realistic += request.realistic;
        }
        for (Tally* t : {&tallies[o], &all}) {
            ++t->count;
            ++(request.two_sided ? t->two_sided : t->one_sided);
            t->realistic += request.realistic;
            t->ms.push_back(ms);
        }
        if (o != converged && tallies[o].examples.size() < static_cast<std::size_t>(options.examples)) {
            std::string e = text + "  -> status " + std::to_string(result.status);
            if (result.fault != FaultKind::none) e += ", " + std::string(fault_name(result.fault));
            if (!result.messages.empty()) {
                std::string m = result.messages.back();
                while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
                e += ", \"" + m + "\"";
                if (result.messages.size() > 1) e += " (" + std::to_string(result.messages.size()) + " messages)";
            }
            tallies[o].examples.push_back(e);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("mobrelva-soak: %ld requests, seed %llu, time limit %g s, %.1f s in all, module %s\n\n", options.count,
                static_cast<unsigned long long>(options.seed), options.timeout, seconds, options.module.c_str());
    std::printf("%-34s %7s %7s %6s %6s %6s %8s %8s %8s %9s\n", "outcome", "count", "share", "one", "two", "real",
                "mean ms", "p50 ms", "p99 ms", "max ms");
    bool failed = false;
    for (int o = 0; o < outcome_count; ++o) {
        if (tallies[o].count == 0 && !fatal(o)) continue;
        print_row(outcome_names[o], tallies[o], options.count);
        failed = failed || (fatal(o) && tallies[o].count > 0);
    }
    print_row("all", all, options.count);
    std::printf("\n(one/two: one- and two-sided requests; real: drawn from the realistic ranges)\n");
    std::printf("converged with h >= %g, where 24 nodes resolve the run length poorly: %ld (%ld realistic)\n", large_h,
                converged_large_h, converged_large_h_realistic);
    for (int o = 0; o < outcome_count; ++o) {
        if (tallies[o].examples.empty()) continue;
        std::printf("\n%s, e.g.:\n", outcome_names[o]);
        for (const std::string& e : tallies[o].examples) std::printf("  mobrelva-host %s\n", e.c_str());
    }
    std::printf("\n%s\n", failed ? "SOAK FAILED" : "soak passed");
    return failed ? 1 : 0;
}
