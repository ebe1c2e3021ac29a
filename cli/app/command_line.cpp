#include "cli/app/command_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "cli/io/strict_number.h"
#include "cli/io/text_util.h"
#include "designer/arguments.h"
#include "designer/design.h"

namespace mobrelva_cli {

namespace {

constexpr double max_timeout_seconds = 1e6;
constexpr int max_jobs = 1024;

// Every option's values as given, one entry per occurrence, so that the
// checks below can name what was wrong in their own words.
struct Given {
    std::vector<std::string> module, timeout, upcase;
    bool version = false;
    std::vector<std::string> sides, k, h, mu0, mu1, arl0, arl1, h0, from, to, step, svg, out, jobs;
    std::vector<std::string> start, steady_state, quantiles, format;
    std::vector<std::string> k_upper, h_upper, k_lower, h_lower;
    std::vector<std::string> delay_profile, in_control;
    // estimated parameters
    std::vector<std::string> phase1, subgroup_size, sigma, carl_quantiles, at_least, guarantee, shortfall;
    std::vector<std::string> sigma_value;  // raw units
    bool phase1_size = false;
    bool each_side = false;
    std::vector<std::string> positional;  // the command's arguments
    std::vector<std::string> topic;       // help COMMAND
};

std::string in_quotes(std::string_view token) { return "'" + std::string(token) + "'"; }

std::string invalid_number(std::string_view value, std::string_view name) {
    return "invalid number " + in_quotes(value) + " for " + std::string(name);
}

// The one value of a single-valued option; an error when given twice.
std::string single(const std::vector<std::string>& values, std::string_view name, std::string& value) {
    if (values.size() > 1) return "option " + std::string(name) + " given twice";
    if (!values.empty()) value = values.front();
    return {};
}

// The engine's bound on means and reference values; no bound.
constexpr double moderate = mobrelva_designer::max_moderate_magnitude;
constexpr double max_any = std::numeric_limits<double>::infinity();

// A number of magnitude at most `limit`.
std::string bounded_number(std::string_view text, std::string_view name, double& value,
                           double limit = std::numeric_limits<double>::infinity()) {
    if (!parse_number(text, value)) return invalid_number(text, name);
    if (std::fabs(value) > limit)
        return fmt::format("invalid number {} for {} (magnitude at most {:g})", in_quotes(text), name, limit);
    return {};
}

std::string number_option(const std::vector<std::string>& values, std::string_view name, double& value,
                          double limit = std::numeric_limits<double>::infinity()) {
    std::string text;
    if (std::string e = single(values, name, text); !e.empty() || values.empty()) return e;
    return bounded_number(text, name, value, limit);
}

// A decision interval the engine evaluates: 0 to its largest.
std::string check_h(std::string_view text, double h, std::string_view name = "--h") {
    if (!(h >= 0 && h <= mobrelva_designer::max_decision_interval))
        return fmt::format("invalid decision interval {} for {} (0 to {:g})", in_quotes(text), name,
                           mobrelva_designer::max_decision_interval);
    return {};
}

// --- the checks of each command's values ---------------------------------

std::string check_global(const Given& g, CommandLine& line) {
    // Global options may come before and after the command, once each, as
    // every single-valued option.
    std::string module, timeout, upcase;
    for (const auto& [values, name, value] : {std::tuple{&g.module, "--module", &module},
                                              std::tuple{&g.timeout, "--timeout", &timeout},
                                              std::tuple{&g.upcase, "--upcase", &upcase}})
        if (std::string e = single(*values, name, *value); !e.empty()) return e;
    if (!g.module.empty()) {
        if (module.empty()) return "option --module needs a file name";
        line.module_path = module;
    }
    if (!g.timeout.empty()) {
        double seconds = 0;
        if (!parse_number(timeout, seconds) || seconds < 0 || seconds > max_timeout_seconds)
            return "invalid time limit " + in_quotes(timeout) + " for --timeout (seconds, 0 to 1e6; 0: none)";
        line.timeout_seconds = seconds;
    }
    if (!g.upcase.empty()) {
        if (upcase == "service")
            line.upcase = UpcaseMode::service;
        else if (upcase == "table")
            line.upcase = UpcaseMode::table;
        else
            return "invalid value " + in_quotes(upcase) + " for --upcase (service or table)";
    }
    return {};
}

std::string check_sides(const Given& g, std::string_view command, Sides& sides) {
    std::string value;
    if (std::string e = single(g.sides, "--sides", value); !e.empty()) return e;
    if (g.sides.empty()) return std::string(command) + " needs --sides one|two|crosier";
    const std::optional<Sides> parsed = parse_sides(value);
    if (!parsed) return "invalid value " + in_quotes(value) + " for --sides (one, two or crosier)";
    sides = *parsed;
    return {};
}

// Crosier's shrinkage towards 0 needs k >= 0.
std::string check_crosier_k(Sides sides, double k) {
    if (sides == Sides::crosier && !(k >= 0))
        return fmt::format("Crosier's scheme needs --k 0 or more ({:g} given)", k);
    return {};
}

// The --k/--h pairs: the i-th --k goes with the i-th --h.
std::string check_schemes(const Given& g, Sides sides, std::vector<Scheme>& schemes) {
    if (g.k.size() != g.h.size())
        return fmt::format("each --k needs its --h ({} --k, {} --h given)", g.k.size(), g.h.size());
    for (std::size_t i = 0; i < g.k.size(); ++i) {
        Scheme scheme{sides, 0, 0};
        if (std::string e = bounded_number(g.k[i], "--k", scheme.k, moderate); !e.empty()) return e;
        if (std::string e = check_crosier_k(sides, scheme.k); !e.empty()) return e;
        if (!parse_number(g.h[i], scheme.h)) scheme.h = -1;
        if (std::string e = check_h(g.h[i], scheme.h); !e.empty()) return e;
        schemes.push_back(scheme);
    }
    return {};
}

bool any_side_option(const Given& g) {
    return !g.k_upper.empty() || !g.h_upper.empty() || !g.k_lower.empty() || !g.h_lower.empty();
}

// --k-upper K --h-upper H --k-lower K --h-lower H: one two-sided scheme
// whose sides have their own k and h, in place of --k and --h.
std::string check_side_scheme(const Given& g, Sides sides, std::vector<Scheme>& schemes) {
    if (!g.k.empty() || !g.h.empty()) return "--k-upper, --h-upper, --k-lower and --h-lower replace --k and --h";
    if (sides != Sides::two) return "--k-upper, --h-upper, --k-lower and --h-lower give the sides of a two-sided scheme";
    Scheme scheme{Sides::two, 0, 0, true, 0, 0};
    const std::tuple<const std::vector<std::string>*, const char*, double*, bool> parts[] = {
        {&g.k_upper, "--k-upper", &scheme.k, false},
        {&g.h_upper, "--h-upper", &scheme.h, true},
        {&g.k_lower, "--k-lower", &scheme.k_lower, false},
        {&g.h_lower, "--h-lower", &scheme.h_lower, true}};
    for (const auto& [values, name, target, interval] : parts) {
        if (values->empty()) return "a scheme with sides of their own needs --k-upper, --h-upper, --k-lower and --h-lower";
        if (std::string e = number_option(*values, name, *target, interval ? max_any : moderate); !e.empty()) return e;
        if (interval)
            if (std::string e = check_h(values->front(), *target, name); !e.empty()) return e;
    }
    schemes.push_back(scheme);
    return {};
}

bool any_design_option(const Given& g) {
    return !g.mu0.empty() || !g.mu1.empty() || !g.arl0.empty() || !g.arl1.empty() || !g.h0.empty();
}

std::string check_format(const Given& g, bool csv, OutputFormat& format) {
    std::string value;
    if (std::string e = single(g.format, "--format", value); !e.empty() || g.format.empty()) return e;
    const char* text_name = csv ? "csv" : "text";
    if (value == text_name)
        format = OutputFormat::text;
    else if (value == "json")
        format = OutputFormat::json;
    else
        return "invalid value " + in_quotes(value) + " for --format (" + text_name + " or json)";
    return {};
}

// The head start: 0 (the zero state), or above 0 and below h; Crosier's
// signed sum: above -h and below h.
std::string check_start(const Given& g, Sides sides, double h, double& start) {
    if (std::string e = number_option(g.start, "--start", start); !e.empty()) return e;
    if (sides == Sides::crosier) {
        if (!(std::fabs(start) < h) && start != 0)
            return fmt::format("invalid head start {} for --start (0, or above -h and below h = {})",
                               in_quotes(g.start.front()), h);
        return {};
    }
    if (!(start >= 0) || (start > 0 && !(start < h)))
        return fmt::format("invalid head start {} for --start (0, or above 0 and below h = {})",
                           in_quotes(g.start.empty() ? "" : g.start.front()), h);
    return {};
}

// --delay-profile T [--in-control M0]: D_tau for tau = 1..T.
std::string check_delays(const Given& g, CommandLine& line) {
    if (g.delay_profile.empty()) {
        if (!g.in_control.empty()) return "--in-control goes with --delay-profile";
        return {};
    }
    double count = 0;
    if (std::string e = number_option(g.delay_profile, "--delay-profile", count); !e.empty()) return e;
    if (!(count >= 1 && count <= 100000) || count != std::floor(count))
        return "invalid count " + in_quotes(g.delay_profile.front()) + " for --delay-profile (a whole number, 1 to 100000)";
    line.delay_count = static_cast<int>(count);
    return number_option(g.in_control, "--in-control", line.delay_in_control_mean);
}

// A list "V1,V2,..." of one option: each value must pass `ok`; `what`
// names a value in the message ("probability", "(each above 0 and below 1)").
std::string number_list(const std::vector<std::string>& values, std::string_view name, bool (*ok)(double),
                        std::string_view what, std::string_view rule, std::vector<double>& numbers,
                        std::vector<std::string>& texts) {
    std::string list;
    if (std::string e = single(values, name, list); !e.empty() || values.empty()) return e;
    numbers.clear();
    texts.clear();
    std::size_t at = 0;
    while (true) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string p = list.substr(at, end - at);
        double value = 0;
        if (!parse_number(p, value) || !ok(value))
            return "invalid " + std::string(what) + " " + in_quotes(p) + " for " + std::string(name) + " (" +
                   std::string(rule) + ")";
        numbers.push_back(value);
        texts.push_back(p);
        if (end == list.size()) break;
        at = end + 1;
    }
    return {};
}

std::string probability_list(const std::vector<std::string>& values, std::string_view name,
                             std::vector<double>& numbers, std::vector<std::string>& texts) {
    return number_list(values, name, [](double p) { return p > 0 && p < 1; }, "probability",
                       "each above 0 and below 1", numbers, texts);
}

// --steady-state M0 and --quantiles P1,P2,...: every kind of scheme.
std::string check_run_length_options(const Given& g, CommandLine& line) {
    if (std::string e = check_delays(g, line); !e.empty()) return e;
    if (!g.steady_state.empty()) {
        double m0 = 0;
        if (std::string e = number_option(g.steady_state, "--steady-state", m0, moderate); !e.empty()) return e;
        line.steady_state_mean = m0;
    }
    return probability_list(g.quantiles, "--quantiles", line.quantiles, line.quantile_texts);
}

// The mean of the in-control requirement; 0 when not given.
std::string check_mu0(const Given& g, double& mu0) { return number_option(g.mu0, "--mu0", mu0, moderate); }

// design --k K --arl0 A0 [--start S] (h for k) or --h H --arl0 A0 [--start S]
// (k for h).
std::string check_single(const Given& g, Sides sides, CommandLine& line) {
    if (!g.k.empty() && !g.h.empty()) return "design takes --k or --h, not both (arl evaluates a given scheme)";
    if (!g.mu1.empty() || !g.arl1.empty() || !g.h0.empty())
        return "design with --k or --h meets one requirement (--arl0 at --mu0): leave out --mu1, --arl1 and --h0";
    if (g.arl0.empty()) return "design with --k or --h needs --arl0";
    SingleRequirement r;
    r.sides = sides;
    if (std::string e = check_mu0(g, r.mu0); !e.empty()) return e;
    if (std::string e = number_option(g.arl0, "--arl0", r.arl0); !e.empty()) return e;
    if (!(r.arl0 > 1)) return "the ARL requirement --arl0 must be larger than 1 (every scheme's ARL is)";
    double value = 0;
    if (!g.k.empty()) {
        if (std::string e = number_option(g.k, "--k", value, moderate); !e.empty()) return e;
        if (std::string e = check_crosier_k(sides, value); !e.empty()) return e;
        r.k = value;
        if (std::string e = number_option(g.start, "--start", r.start); !e.empty()) return e;
        // h is searched up to design_max_h; a Crosier start may lie below 0.
        const double largest = mobrelva_designer::design_max_h;
        if (sides == Sides::crosier ? !(std::fabs(r.start) < largest) : !(r.start >= 0 && r.start < largest))
            return fmt::format("invalid head start {} for --start ({}below {:g}, the largest h searched)",
                               in_quotes(g.start.front()), sides == Sides::crosier ? "in magnitude " : "0 or more, ",
                               largest);
    } else {
        if (std::string e = number_option(g.h, "--h", value); !e.empty()) return e;
        if (std::string e = check_h(g.h.front(), value); !e.empty()) return e;
        if (std::string e = check_start(g, sides, value, r.start); !e.empty()) return e;
        r.h = value;
    }
    line.single = r;
    return {};
}

// design --sides two --k-upper K+ --k-lower K- --arl0 A0 [--mu0 M0]: the
// h of each side, the sides alone having the same ARL at M0.
std::string check_side_design(const Given& g, Sides sides, CommandLine& line) {
    if (sides != Sides::two) return "--k-upper and --k-lower give the sides of a two-sided scheme";
    if (!g.h_upper.empty() || !g.h_lower.empty() || !g.k.empty() || !g.h.empty())
        return "design with --k-upper and --k-lower finds h+ and h-: leave out --h-upper, --h-lower, --k and --h";
    if (g.k_upper.empty() || g.k_lower.empty()) return "design of the sides' h needs --k-upper and --k-lower";
    if (!g.mu1.empty() || !g.arl1.empty() || !g.h0.empty() || !g.start.empty())
        return "design with --k-upper and --k-lower meets one requirement (--arl0 at --mu0) from 0: leave out --mu1, "
               "--arl1, --h0 and --start";
    if (g.arl0.empty()) return "design with --k-upper and --k-lower needs --arl0";
    SingleRequirement r;
    r.sides = Sides::two;
    double k_upper = 0, k_lower = 0;
    if (std::string e = number_option(g.k_upper, "--k-upper", k_upper); !e.empty()) return e;
    if (std::string e = number_option(g.k_lower, "--k-lower", k_lower); !e.empty()) return e;
    if (std::string e = check_mu0(g, r.mu0); !e.empty()) return e;
    if (std::string e = number_option(g.arl0, "--arl0", r.arl0); !e.empty()) return e;
    if (!(r.arl0 > 1)) return "the ARL requirement --arl0 must be larger than 1 (every scheme's ARL is)";
    r.k = k_upper;
    r.k_lower = k_lower;
    line.single = r;
    return {};
}

std::string check_design(const Given& g, std::string_view command, Sides sides, CommandLine& line) {
    if (!g.start.empty())
        return "--start goes with design --k or --h (one requirement); the schemes for two requirements start at 0";
    const std::pair<const std::vector<std::string>*, const char*> required[] = {
        {&g.mu1, "--mu1"}, {&g.arl0, "--arl0"}, {&g.arl1, "--arl1"}};
    std::string missing;
    for (const auto& [values, name] : required)
        if (values->empty()) missing += (missing.empty() ? "" : ", ") + std::string(name);
    if (!missing.empty())
        return std::string(command) + " needs --mu1, --arl0 and --arl1, --mu0 defaulting to 0 (missing: " + missing +
               ")";
    ModuleRequest request;
    request.sides = sides;
    if (std::string e = check_mu0(g, request.mu0); !e.empty()) return e;
    double* targets[] = {&request.mu1, &request.arl0, &request.arl1};
    for (int i = 0; i < 3; ++i)
        if (std::string e = number_option(*required[i].first, required[i].second, *targets[i]); !e.empty()) return e;
    if (!g.h0.empty()) {
        double h0 = 0;
        if (std::string e = number_option(g.h0, "--h0", h0); !e.empty()) return e;
        request.h0 = h0;
    }
    if (std::string e = check_design_request(request, "--"); !e.empty()) return e;
    line.design = request;
    return {};
}

std::string no_arguments(const Given& g, std::string_view command) {
    if (!g.positional.empty()) return "unexpected argument " + in_quotes(g.positional.front()) + " after " + std::string(command);
    return {};
}

std::string check_call(const Given& g, CommandLine& line) {
    const std::vector<std::string>& a = g.positional;
    if (a.empty()) return "call needs a routine name: call XCUSUMHK TYPE MEAN1 MEAN2 ARL1 ARL2 [H0]";
    if (ascii_upper(a[0]) != mobrelva_host::xcusumhk_name)
        return "unknown routine " + in_quotes(a[0]) + " (this host calls XCUSUMHK)";
    if (a.size() < 6 || a.size() > 7)
        return fmt::format("XCUSUMHK needs TYPE MEAN1 MEAN2 ARL1 ARL2 [H0]: {} arguments given", a.size() - 1);
    static constexpr const char* names[] = {"MEAN1", "MEAN2", "ARL1", "ARL2", "H0"};
    double numbers[5] = {};
    for (std::size_t j = 2; j < a.size(); ++j)
        if (!parse_number(a[j], numbers[j - 2])) return invalid_number(a[j], names[j - 2]);
    line.inputs = {a[1], numbers[0], numbers[1], numbers[2], numbers[3], std::nullopt};
    if (a.size() == 7) line.inputs.h0 = numbers[4];
    return {};
}

// A whole number in [least, most] for `name`.
std::string whole_option(const std::vector<std::string>& values, std::string_view name, double least, double most,
                         std::string_view what, double& value) {
    std::string text;
    if (std::string e = single(values, name, text); !e.empty() || values.empty()) return e;
    if (!parse_number(text, value) || value != std::floor(value) || value < least || value > most)
        return fmt::format("invalid {} {} for {} (a whole number, {:g} to {:g})", what, in_quotes(text), name, least,
                           most);
    return {};
}

// The Phase I sample: --phase1 M, --subgroup-size N, --sigma estimated|known.
std::string check_phase1_sample(const Given& g, Phase1Options& o) {
    double m = 0, n = 1;
    if (std::string e = whole_option(g.phase1, "--phase1", 2, 1e9, "Phase I size", m); !e.empty()) return e;
    if (std::string e = whole_option(g.subgroup_size, "--subgroup-size", 1, 1e6, "subgroup size", n); !e.empty())
        return e;
    o.m = static_cast<long long>(m);
    o.n = static_cast<int>(n);
    std::string sigma;
    if (std::string e = single(g.sigma, "--sigma", sigma); !e.empty()) return e;
    if (!g.sigma.empty() && sigma != "estimated" && sigma != "known")
        return "invalid value " + in_quotes(sigma) + " for --sigma (estimated or known)";
    o.sigma_known = sigma == "known";
    return {};
}

// The schemes that --phase1 and --phase1-size evaluate.
std::string check_phase1_sides(Sides sides) {
    if (sides == Sides::crosier) return "--phase1 and --phase1-size evaluate one- and two-sided schemes, not Crosier's";
    return {};
}

// Options that need --phase1 (or, for design, --phase1-size).
std::string phase1_options_alone(const Given& g, std::string_view command) {
    const std::pair<const std::vector<std::string>*, const char*> options[] = {
        {&g.sigma, "--sigma"},       {&g.carl_quantiles, "--carl-quantiles"}, {&g.at_least, "--at-least"},
        {&g.guarantee, "--guarantee"}, {&g.shortfall, "--shortfall"}};
    for (const auto& [values, name] : options)
        if (!values->empty()) return std::string(name) + " goes with --phase1 M (" + std::string(command) + ")";
    return {};
}

// arl --phase1 M [--subgroup-size N] [--sigma ...] [--carl-quantiles P,...] [--at-least A,...]
std::string check_arl_phase1(const Given& g, CommandLine& line) {
    if (g.phase1.empty()) {
        if (!g.subgroup_size.empty()) return "--subgroup-size goes with --phase1 M (arl)";
        return phase1_options_alone(g, "arl");
    }
    if (!g.guarantee.empty() || !g.shortfall.empty()) return "--guarantee and --shortfall belong to design";
    if (std::string e = check_phase1_sides(line.schemes.front().sides); !e.empty()) return e;
    if (line.schemes.front().asymmetric)
        return "--phase1 evaluates schemes with the same k and h on both sides (--k, --h)";
    Phase1Options o;
    if (std::string e = check_phase1_sample(g, o); !e.empty()) return e;
    if (std::string e = probability_list(g.carl_quantiles, "--carl-quantiles", o.quantiles, o.quantile_texts);
        !e.empty())
        return e;
    if (std::string e = number_list(g.at_least, "--at-least", [](double a) { return a > 1 && std::isfinite(a); },
                                    "ARL", "each finite and above 1", o.at_least, o.at_least_texts);
        !e.empty())
        return e;
    line.phase1 = o;
    return {};
}

// The guarantee p of design: above 0 and below 1.
std::string check_guarantee_p(const Given& g, double& p) {
    if (g.guarantee.empty()) return "design with estimated parameters needs --guarantee P (0 < P < 1)";
    if (std::string e = number_option(g.guarantee, "--guarantee", p); !e.empty()) return e;
    if (!(p > 0 && p < 1))
        return "invalid probability " + in_quotes(g.guarantee.front()) + " for --guarantee (above 0 and below 1)";
    return {};
}

// design --k K --arl0 A0 --phase1 M --guarantee P [--subgroup-size N] [--sigma ...] [--start S] [--mu0 M0]
std::string check_guarantee(const Given& g, Sides sides, CommandLine& line) {
    if (g.k.empty() || !g.h.empty()) return "design --phase1 M finds h for --k K: give --k and not --h";
    if (!g.mu1.empty() || !g.arl1.empty() || !g.h0.empty())
        return "design --phase1 meets one requirement (--arl0): leave out --mu1, --arl1 and --h0";
    if (!g.carl_quantiles.empty() || !g.at_least.empty() || !g.shortfall.empty())
        return "design --phase1 takes --guarantee P; --carl-quantiles and --at-least belong to arl, --shortfall to "
               "--phase1-size";
    if (g.arl0.empty()) return "design --phase1 needs --arl0";
    if (std::string e = check_phase1_sides(sides); !e.empty()) return e;
    GuaranteeRequest r;
    r.sides = sides;
    if (std::string e = check_phase1_sample(g, r.phase1); !e.empty()) return e;
    if (std::string e = number_option(g.k, "--k", r.k); !e.empty()) return e;
    if (sides == Sides::two && r.k < 0)
        return "two-sided schemes with k < 0 are not evaluated with estimated parameters (--k)";
    if (std::string e = check_mu0(g, r.mu0); !e.empty()) return e;
    if (std::string e = number_option(g.arl0, "--arl0", r.arl0); !e.empty()) return e;
    if (!(r.arl0 > 1)) return "the ARL requirement --arl0 must be larger than 1 (every scheme's ARL is)";
    if (std::string e = number_option(g.start, "--start", r.start); !e.empty()) return e;
    if (!(r.start >= 0)) return "the head start --start must be 0 or more";
    if (std::string e = check_guarantee_p(g, r.p); !e.empty()) return e;
    line.guarantee = r;
    return {};
}

// design --k K --h H --arl0 A0 --phase1-size --shortfall E --guarantee P [--subgroup-size N] [--sigma ...]
std::string check_phase1_size(const Given& g, Sides sides, CommandLine& line) {
    if (!g.phase1.empty()) return "--phase1-size finds the Phase I size: leave out --phase1";
    if (g.k.size() != 1 || g.h.size() != 1) return "--phase1-size needs the scheme: --k K --h H";
    if (!g.mu1.empty() || !g.arl1.empty() || !g.h0.empty() || !g.start.empty())
        return "--phase1-size takes --arl0, --shortfall and --guarantee: leave out --mu1, --arl1, --h0 and --start";
    if (!g.carl_quantiles.empty() || !g.at_least.empty()) return "--carl-quantiles and --at-least belong to arl";
    if (g.arl0.empty()) return "--phase1-size needs --arl0";
    if (std::string e = check_phase1_sides(sides); !e.empty()) return e;
    Phase1SizeRequest r;
    std::vector<Scheme> schemes;
    if (std::string e = check_schemes(g, sides, schemes); !e.empty()) return e;
    r.scheme = schemes.front();
    if (std::string e = check_mu0(g, r.mu0); !e.empty()) return e;
    if (std::string e = number_option(g.arl0, "--arl0", r.arl0); !e.empty()) return e;
    if (!(r.arl0 > 1)) return "the ARL requirement --arl0 must be larger than 1 (every scheme's ARL is)";
    if (std::string e = number_option(g.shortfall, "--shortfall", r.shortfall); !e.empty()) return e;
    if (!(r.shortfall >= 0 && r.shortfall < 1))
        return "invalid shortfall " + in_quotes(g.shortfall.empty() ? "" : g.shortfall.front()) +
               " for --shortfall (0 or more and below 1)";
    if (std::string e = check_guarantee_p(g, r.p); !e.empty()) return e;
    Phase1Options sample;
    Given with_m = g;
    with_m.phase1 = {"2"};
    if (std::string e = check_phase1_sample(with_m, sample); !e.empty()) return e;
    r.n = sample.n;
    r.sigma_known = sample.sigma_known;
    line.phase1_size = r;
    return {};
}

// --sigma-value S [--mu0 M0] [--subgroup-size N] of design and profile: the
// means given become standard ones, (mean - M0) / (S / sqrt N), and the
// steps of a profile's range S / sqrt N times smaller.
std::string check_raw_units(const Given& g, CommandLine& line) {
    if (g.sigma_value.empty()) return {};
    RawUnits u;
    if (std::string e = number_option(g.sigma_value, "--sigma-value", u.sigma); !e.empty()) return e;
    if (!(u.sigma > 0) || !std::isfinite(u.sigma))
        return "invalid standard deviation " + in_quotes(g.sigma_value.front()) + " for --sigma-value (above 0)";
    double n = 1;
    if (std::string e = whole_option(g.subgroup_size, "--subgroup-size", 1, 1e6, "subgroup size", n); !e.empty())
        return e;
    u.n = static_cast<int>(n);
    if (std::string e = check_mu0(g, u.mu0); !e.empty()) return e;
    if (line.design) {
        line.design->mu0 = u.standard(line.design->mu0);
        line.design->mu1 = u.standard(line.design->mu1);
    }
    if (line.single) line.single->mu0 = 0;
    if (line.guarantee) line.guarantee->mu0 = 0;
    if (line.phase1_size) line.phase1_size->mu0 = 0;
    if (line.range.from_given) line.range.from = u.standard(line.range.from);
    if (line.range.to_given) line.range.to = u.standard(line.range.to);
    if (!g.step.empty()) line.range.step /= u.scale();
    line.raw = u;
    return {};
}

std::string check_arl(const Given& g, CommandLine& line) {
    Sides sides = Sides::one;
    if (std::string e = check_sides(g, "arl", sides); !e.empty()) return e;
    if (any_side_option(g)) {
        if (std::string e = check_side_scheme(g, sides, line.schemes); !e.empty()) return e;
    } else {
        if (g.k.size() != 1 || g.h.size() != 1) return "arl takes one scheme: --k K --h H (profile compares several)";
        if (std::string e = check_schemes(g, sides, line.schemes); !e.empty()) return e;
    }
    const Scheme& scheme = line.schemes.front();
    if (std::string e =
            check_start(g, sides, scheme.asymmetric ? std::min(scheme.h, scheme.h_lower) : scheme.h, line.start);
        !e.empty())
        return e;
    if (std::string e = check_run_length_options(g, line); !e.empty()) return e;
    if (std::string e = check_arl_phase1(g, line); !e.empty()) return e;
    if (std::string e = check_format(g, false, line.format); !e.empty()) return e;
    if (g.positional.empty()) return "arl needs at least one MEAN: arl --sides one|two|crosier --k K --h H MEAN...";
    for (const std::string& token : g.positional) {
        double mean = 0;
        if (std::string e = bounded_number(token, "MEAN", mean, moderate); !e.empty()) return e;
        line.means.push_back(mean);
    }
    return {};
}

std::string check_range(const Given& g, MeanRange& range) {
    if (std::string e = number_option(g.from, "--from", range.from, moderate); !e.empty()) return e;
    if (std::string e = number_option(g.to, "--to", range.to, moderate); !e.empty()) return e;
    if (std::string e = number_option(g.step, "--step", range.step); !e.empty()) return e;
    range.from_given = !g.from.empty();
    range.to_given = !g.to.empty();
    if (!(range.step > 0)) return "the step --step must be positive";
    if (range.to < range.from) return "the range is empty: --to is below --from";
    if ((range.to - range.from) / range.step >= max_profile_means)
        return fmt::format("the range has too many means (at most {}): take a larger --step", max_profile_means);
    return {};
}

std::string check_profile(const Given& g, CommandLine& line) {
    if (std::string e = no_arguments(g, "profile"); !e.empty()) return e;
    Sides sides = Sides::one;
    if (std::string e = check_sides(g, "profile", sides); !e.empty()) return e;
    const bool has_schemes = !g.k.empty() || !g.h.empty() || any_side_option(g);
    // With --sigma-value, --mu0 is the process's in-control mean, not a design's.
    const bool has_design = !g.sigma_value.empty() && g.mu1.empty() && g.arl0.empty() && g.arl1.empty() && g.h0.empty()
                                ? false
                                : any_design_option(g);
    if (has_schemes && has_design)
        return "profile takes schemes (--k, --h) or a design (--mu0, --mu1, --arl0, --arl1), not both";
    if (!has_schemes && !has_design)
        return "profile needs a scheme (--k K --h H, repeated to compare) or a design (--mu0 --mu1 --arl0 --arl1)";
    if (std::string e = !has_schemes          ? check_design(g, "profile", sides, line)
                        : any_side_option(g) ? check_side_scheme(g, sides, line.schemes)
                                             : check_schemes(g, sides, line.schemes);
        !e.empty())
        return e;
    for (const Scheme& scheme : line.schemes)
        if (std::string e =
                check_start(g, sides, scheme.asymmetric ? std::min(scheme.h, scheme.h_lower) : scheme.h, line.start);
            !e.empty())
            return e;
    if (std::string e = check_format(g, false, line.format); !e.empty()) return e;
    if (!g.phase1.empty()) {
        if (std::string e = check_phase1_sides(sides); !e.empty()) return e;
        Phase1Options o;
        if (std::string e = check_phase1_sample(g, o); !e.empty()) return e;
        for (const Scheme& s : line.schemes) {
            if (s.asymmetric) return "--phase1 evaluates schemes with the same k and h on both sides (--k, --h)";
            if (sides == Sides::two && s.k < 0)
                return "two-sided schemes with k < 0 are not evaluated with estimated parameters (--k)";
        }
        line.phase1 = o;
    } else if (!g.sigma.empty()) {
        return "--sigma goes with --phase1 M (profile)";
    } else if (!g.subgroup_size.empty() && g.sigma_value.empty()) {
        return "--subgroup-size goes with --phase1 M or --sigma-value S (profile)";
    }
    line.each_side = g.each_side;
    if (line.each_side && sides != Sides::two) return "--each-side shows the two sides of a two-sided scheme";
    if (std::string e = single(g.svg, "--svg", line.svg_path); !e.empty()) return e;
    if (!g.svg.empty() && line.svg_path.empty()) return "option --svg needs a file name (or - for standard output)";
    if (std::string e = check_range(g, line.range); !e.empty()) return e;
    return check_raw_units(g, line);
}

std::string check_batch(const Given& g, CommandLine& line, int cores) {
    if (g.positional.empty() || g.positional.front().empty()) return "batch needs an input file, or - for standard input";
    if (g.positional.size() > 1) return "unexpected argument " + in_quotes(g.positional[1]) + " after batch";
    line.batch_input = g.positional.front();
    if (std::string e = single(g.out, "--out", line.out_path); !e.empty()) return e;
    if (!g.out.empty() && line.out_path.empty()) return "option --out needs a file name (or - for standard output)";
    if (std::string e = check_format(g, true, line.format); !e.empty()) return e;
    line.jobs = cores;
    std::string jobs;
    if (std::string e = single(g.jobs, "--jobs", jobs); !e.empty()) return e;
    if (!g.jobs.empty()) {
        double n = 0;
        if (!parse_number(jobs, n) || n != static_cast<int>(n) || n < 1 || n > max_jobs)
            return fmt::format("invalid number of jobs {} for --jobs (a whole number, 1 to {})", in_quotes(jobs), max_jobs);
        line.jobs = static_cast<int>(n);
    }
    return {};
}

// --- the commands and their options ----------------------------------------

constexpr char exit_code_text[] = R"(Exit codes:
  0  the engine answered: design found a scheme (or h, or k); the ARLs of
     arl and of profile's main curves evaluated; every row of a batch has a
     scheme; call designed a scheme (status 0, h and k set); records printed
  1  no scheme meets the requirements (design, batch: by the engine; call:
     status 0, h and k missing)
  2  error on the command line (the module is not called), an unreadable
     or headerless batch input, a batch line longer than 1 MiB, --out
     naming the input, or a malformed batch row
  3  call: the routine returned a failure status; arl, design, profile,
     batch: the engine could not evaluate, or a value lies beyond what it
     resolves (an ARL beyond the double range, a quantile beyond 2^63 - 1)
  4  call: a floating-point fault
  5  the module file is missing or is not a module
  6  call: the call did not finish within the time limit (--timeout)
  7  the output could not be written (a full disk, a folder or a
     hard-linked file as the output, a closed pipe; a closed pipe ends the
     command quietly)
  The module's own result, shown beside the engine's by arl, design,
  profile and batch, does not change their exit codes.  A batch exits with
  the largest of its rows' codes.)";

// The text in lines of at most 78 characters, broken at blanks.
std::string wrapped(const std::string& text) {
    std::string out, line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > 78) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line + "\n";
}

constexpr char scheme_words[] =
    "Observations are normal with variance 1 and means are in standard deviations; a scheme is one-sided "
    "(signals an increase of the mean), two-sided, or Crosier's (one signed sum on [-h, h] shrunk towards 0 by k "
    "at each step, k >= 0: Crosier 1988), with reference value k and decision interval h; ARL is the average "
    "run length from a start at 0.";

struct Commands {
    CLI::App app{"A stand-in for the statistical host application: loads a module, hands it a host service "
                 "vector, registers its routines and calls them; and the tools for people who design CUSUM "
                 "schemes with it.",
                 "mobrelva-host"};
    std::map<std::string, CLI::App*> by_name;
    Given g;

    // A command: its synopsis in the list of commands, its description at
    // the end of its own help.
    CLI::App* command(const std::string& name, const std::string& synopsis, const std::string& description) {
        CLI::App* c = app.add_subcommand(name, synopsis);
        c->fallthrough();
        c->allow_extras();
        c->footer(wrapped(description) + "\nGlobal options (--module, --timeout, --upcase) may come before or after "
                                         "the command; see mobrelva-host --help.");
        by_name[name] = c;
        return c;
    }
    static CLI::Option* value(CLI::App* c, const std::string& name, std::vector<std::string>& to,
                              const std::string& type, const std::string& text) {
        return c->add_option(name, to, text)->type_name(type)->allow_extra_args(false);
    }
    void sides(CLI::App* c) {
        value(c, "--sides", g.sides, "one|two|crosier", "one-sided, two-sided or Crosier's scheme (required)");
    }
    void scheme(CLI::App* c, const char* repeat) {
        value(c, "--k", g.k, "K", std::string("the reference value k") + repeat);
        value(c, "--h", g.h, "H", std::string("the decision interval h (0 or more)") + repeat);
    }
    void side_scheme(CLI::App* c) {
        value(c, "--k-upper", g.k_upper, "K", "two-sided with sides of their own: the upper side's k (with the next three, "
                                              "in place of --k and --h)");
        value(c, "--h-upper", g.h_upper, "H", "the upper side's decision interval");
        value(c, "--k-lower", g.k_lower, "K", "the lower side's reference value");
        value(c, "--h-lower", g.h_lower, "H", "the lower side's decision interval");
    }
    void design(CLI::App* c) {
        value(c, "--mu0", g.mu0, "M0", "the in-control mean (default 0)");
        value(c, "--mu1", g.mu1, "M1", "the shifted mean to detect; larger than M0");
        value(c, "--arl0", g.arl0, "A0", "the ARL required at M0; larger than A1");
        value(c, "--arl1", g.arl1, "A1", "the ARL required at M1; larger than 1");
        value(c, "--h0", g.h0, "H0", "the start h of the module's search (default 4)");
    }
    void format(CLI::App* c) { value(c, "--format", g.format, "text|json", "the report as text (default) or JSON"); }
    void start(CLI::App* c, const std::string& text) { value(c, "--start", g.start, "S", text); }

    Commands() {
        app.set_help_flag("-h,--help", "print this text (COMMAND --help: the command's own)");
        app.add_flag("--version", g.version, "print the version of this program and of the module")
            ->disable_flag_override();
        app.add_option("--module", g.module, "the module file to load (default: mobrelva.so beside this program, "
                                             "or in ../lib/mobrelva where it is installed)")
            ->type_name("PATH")
            ->allow_extra_args(false);
        app.add_option("--timeout", g.timeout, "time limit for a call in seconds (default 60; 0 for none)")
            ->type_name("SECONDS")
            ->allow_extra_args(false);
        app.add_option("--upcase", g.upcase,
                       "how the host offers upper-casing to the module: service (the upcase service; default) or "
                       "table (only its upper-case table)")
            ->type_name("MODE")
            ->allow_extra_args(false);
        app.allow_extras();
        app.require_subcommand(0, 1);

        command("records", "records",
                "Print what a loader sees: the image-information block, the module record, the function table "
                "and the texts of the version record (copied with qxvercn1).");

        CLI::App* call = command(
            "call", "call XCUSUMHK TYPE MEAN1 MEAN2 ARL1 ARL2 [H0]",
            "Call the module's XCUSUMHK with the arguments as given.  TYPE is ONESIDED, TWOSIDED, O or T (any "
            "case); MEAN1, MEAN2 are the two process means in standard deviations and ARL1, ARL2 the two "
            "average-run-length requirements, each pair in either order (the module pairs the larger ARL with "
            "the smaller mean); H0 is the starting decision interval (default 4).  Prints h and k with 17 "
            "significant digits (or \"missing\"), the status and the status flags, after the module's messages "
            "(a line printed many times is shown once, with its count).  Numbers must be finite decimal numbers "
            "that take the whole argument.");
        call->add_option("ARGUMENTS", g.positional, "XCUSUMHK and its arguments")->type_name("");

        CLI::App* arl = command(
            "arl",
            "arl --sides one|two|crosier --k K --h H [--start S] [--steady-state M0] [--quantiles P,...] [--phase1 M "
            "[--subgroup-size N] [--sigma estimated|known] [--carl-quantiles P,...] [--at-least A,...]] [--format "
            "text|json] MEAN...",
            std::string("The ARL of the scheme at each MEAN by the design engine, with its error estimate, and "
                        "beside it the module's own run-length evaluation (24 quadrature nodes), flagged where it "
                        "differs from the engine's by more than 1e-6 (relative) or fails.  --start S: the ARL "
                        "from the head start S (0 <= S < h; Crosier's: -h < S < h; the module evaluates one- and "
                        "two-sided schemes from 0 only, so its column is left out from a head start and for "
                        "Crosier's).  --steady-state M0: also the conditional steady-state ARL, the chart "
                        "having run long at the in-control mean M0 before the mean changed.  --quantiles P,...: "
                        "also the run-length quantiles, the smallest n with P(RL <= n) >= P (\"unresolved\", "
                        "null in JSON and exit 3 beyond 2^63 - 1 steps or what the engine resolves).  Steady "
                        "state and quantiles are for every kind of scheme.  An ARL beyond the double range is "
                        "shown as such (null in JSON) and exits 3.  --format json: {\"points\": [{\"mean\", \"arl\", "
                        "\"error_estimate\", \"arl_module\" (null when the module fails or from a head start), "
                        "\"steady_state_arl\", \"quantiles\" (each P as written: its run length)}...]}.  "
                        "--phase1 M: the chart runs on mu0 (and sigma) estimated from a Phase I sample of M "
                        "subgroups of N (--subgroup-size, default 1; --sigma known: only mu0 estimated), so each "
                        "sample gives it another conditional ARL (CARL); each MEAN (the true shift, in units of "
                        "sigma / sqrt N) then has the CARL's quantiles (--carl-quantiles, default 0.1,0.5,0.9), "
                        "P(CARL >= A) for each A of --at-least, its mean and SDARL, under \"phase1\" in JSON "
                        "({\"m\", \"n\", \"sigma\", \"carl_quantiles\", \"prob_at_least\", \"mean_carl\", "
                        "\"sdarl\"}, null with a \"note\" when not computable).  ") +
                scheme_words);
        sides(arl);
        scheme(arl, "");
        side_scheme(arl);
        start(arl, "the head start: the ARL from S instead of 0 (0 <= S < h; Crosier's: -h < S < h)");
        value(arl, "--steady-state", g.steady_state, "M0", "also the steady-state ARL after a long run at mean M0");
        value(arl, "--quantiles", g.quantiles, "P,...", "also the run-length quantiles at these probabilities");
        value(arl, "--delay-profile", g.delay_profile, "T",
              "also the conditional expected delays D(tau) = E(RL - tau + 1 | RL >= tau), tau = 1..T, after a change "
              "at observation tau (JSON \"delays\")");
        value(arl, "--in-control", g.in_control, "M0", "the mean before the change of --delay-profile (default 0)");
        value(arl, "--phase1", g.phase1, "M", "also the CARL's distribution when mu0 (and sigma) are estimated from M "
                                              "subgroups");
        value(arl, "--subgroup-size", g.subgroup_size, "N", "with --phase1: the subgroup size (default 1)");
        value(arl, "--sigma", g.sigma, "estimated|known", "with --phase1: sigma estimated (default) or known");
        value(arl, "--carl-quantiles", g.carl_quantiles, "P,...",
              "with --phase1: the CARL quantiles at these probabilities (default 0.1,0.5,0.9)");
        value(arl, "--at-least", g.at_least, "A,...", "with --phase1: P(CARL >= A) for each A");
        format(arl);
        arl->add_option("MEAN", g.positional, "the process means")->type_name("");

        CLI::App* design_command = command(
            "design",
            "design --sides one|two|crosier [--mu0 M0] --mu1 M1 --arl0 A0 --arl1 A1 [--h0 H0] | [--mu0 M0] --arl0 A0 "
            "(--k K | --h H) [--start S] | [--mu0 M0] --k K --arl0 A0 --phase1 M --guarantee P [--subgroup-size N] "
            "[--sigma estimated|known] [--start S] | --k K --h H --arl0 A0 --phase1-size --shortfall E --guarantee P "
            "[--subgroup-size N] [--sigma estimated|known] [--format text|json]",
            std::string("Design schemes by the engine for ARL A0 at the in-control mean M0 (default 0) and "
                        "the smaller ARL A1 at the shifted mean M1.  It requires mu0 < mu1 (for a decrease, "
                        "negate both means) and ARL0 > ARL1 > 1, and refuses a request that pairs them the "
                        "other way.  With the ARL at M0 held at A0, the ARL at M1 is U-shaped along the "
                        "schemes, so a request usually has two schemes (a small h with a large k and a large h "
                        "with a small k): every one with h up to 200 is listed, with the least ARL at M1 any "
                        "scheme with ARL A0 at M0 reaches.  Beside them, the module's XCUSUMHK for the same "
                        "request (from its start h, --h0, default 4): its status, h and k, its messages or "
                        "fault, and the engine's scheme it matches.  Exit code 0 when the engine finds a "
                        "scheme, 1 when none meets the requirements; the module's result does not change it.  "
                        "With --k K instead of --mu1 and --arl1: the h with ARL A0 at M0; with --h H: the k; "
                        "either from the head start S with --start S (below h for --h).  Crosier's schemes "
                        "(--sides crosier) have k >= 0 and no module beside them.  --format json: {\"schemes\": "
                        "[{\"k\", \"h\", "
                        "\"arl_mu0\", \"arl_mu1\"}...], \"minimum\": {\"k\", \"h\", \"arl_mu1\"}, \"module\": "
                        "{\"status\", \"h\", \"k\", \"fault\", \"messages\", \"matches\"}}, or {\"k\", \"h\", "
                        "\"arl_mu0\"} for one requirement, {\"k_upper\", \"h_upper\", \"k_lower\", \"h_lower\", "
                        "\"arl_mu0\", \"side_arl\"} for the sides' h.  "
                        "With mu0 and sigma estimated from a Phase I sample of "
                        "M subgroups of N (--phase1 M, --subgroup-size N, default 1; --sigma known: sigma is "
                        "known and only mu0 estimated), each sample gives the chart its own conditional ARL "
                        "(CARL): --k K --arl0 A0 --phase1 M --guarantee P finds the h with P(CARL >= A0) = 1 - P "
                        "at the in-control mean ({\"k\", \"h\", \"arl_mu0\" (with known parameters), \"phase1\": "
                        "{\"m\", \"n\", \"sigma\", \"guarantee\", \"prob_at_least\"}}), and --k K --h H --arl0 A0 "
                        "--phase1-size --shortfall E --guarantee P the least M with P(CARL >= (1 - E) A0) >= 1 - P "
                        "({\"m\", \"prob_at_least\"}); exit code 1 when none does.  ") +
                scheme_words);
        sides(design_command);
        design(design_command);
        value(design_command, "--phase1", g.phase1, "M",
              "the Phase I size: mu0 (and sigma) estimated from M subgroups");
        value(design_command, "--subgroup-size", g.subgroup_size, "N", "the Phase I subgroup size (default 1)");
        value(design_command, "--sigma", g.sigma, "estimated|known", "sigma estimated (default) or known");
        value(design_command, "--sigma-value", g.sigma_value, "S",
              "means (--mu0, --mu1) in the process's units, whose sigma is S; with --subgroup-size N");
        value(design_command, "--guarantee", g.guarantee, "P",
              "with --phase1 or --phase1-size: P(CARL >= A0) is to be 1 - P");
        design_command->add_flag("--phase1-size", g.phase1_size, "find the least Phase I size for the guarantee")
            ->disable_flag_override();
        value(design_command, "--shortfall", g.shortfall, "E",
              "with --phase1-size: the CARL is to reach (1 - E) A0 (0 <= E < 1)");
        value(design_command, "--k", g.k, "K", "the reference value: find h for ARL A0 at M0");
        value(design_command, "--h", g.h, "H", "the decision interval: find k for ARL A0 at M0");
        start(design_command, "with --k or --h: the head start S that the ARL A0 is from");
        value(design_command, "--k-upper", g.k_upper, "K",
              "two-sided, sides of their own: the upper side's k (with --k-lower and --arl0: h+ and h- with the same "
              "ARL of each side alone at M0)");
        value(design_command, "--k-lower", g.k_lower, "K", "the lower side's k (with --k-upper)");
        format(design_command);

        CLI::App* profile = command(
            "profile",
            "profile --sides one|two|crosier (--k K --h H)...|DESIGN [--from F] [--to T] [--step S] [--start S] "
            "[--each-side] [--phase1 M [--subgroup-size N] [--sigma estimated|known]] [--svg FILE] [--format "
            "text|json]",
            "The ARL curve by the design engine as a table over the means F, F+S, ... up to T (default 0 to 3 in "
            "steps of 0.25), the module's 24-node ARL beside it and flagged where it differs by more than 1e-6 "
            "(relative) or fails (one- and two-sided schemes): of one or more schemes (one --k/--h pair each, to "
            "compare them), or of the "
            "schemes the engine designs (DESIGN: the options of design with two requirements; the default range "
            "then widens to take in M0 and M1).  --start S: the ARL from the head start S (no module column).  "
            "The exit code reflects the engine's main curves; a side curve's point that fails is noted.  "
            "--format json: {\"curves\": [{\"label\", \"k\", \"h\", \"points\": [{\"mean\", \"arl\", "
            "\"error_estimate\", \"arl_module\", \"upper_arl\", \"lower_arl\"}...]}...]}.  --svg FILE also "
            "draws the curves as an SVG picture (ARL on a log scale against the mean, the requirements of a "
            "design marked, points that failed or are off the scale marked too); --svg - writes the picture to "
            "standard output and the table to standard error.  --phase1 M: with mu0 (and sigma) estimated from M "
            "subgroups of N (--subgroup-size), the 10%, 50% and 90% quantiles of the conditional ARL over Phase I "
            "samples at each mean, drawn as a band and a dashed median around each curve (\"phase1\" in each JSON "
            "point).");
        sides(profile);
        scheme(profile, "; repeat --k and --h to compare schemes");
        side_scheme(profile);
        design(profile);
        value(profile, "--from", g.from, "F", "the first mean");
        value(profile, "--to", g.to, "T", "the last mean");
        value(profile, "--step", g.step, "S", "the step between means");
        profile->add_flag("--each-side", g.each_side, "add the ARLs of the upper and the lower side of a two-sided "
                                                      "scheme")
            ->disable_flag_override();
        value(profile, "--svg", g.svg, "FILE", "also draw the curves into FILE (- for standard output)");
        value(profile, "--phase1", g.phase1, "M",
              "also the CARL's 10/50/90% quantiles when mu0 (and sigma) are estimated from M subgroups");
        value(profile, "--subgroup-size", g.subgroup_size, "N", "with --phase1: the subgroup size (default 1)");
        value(profile, "--sigma", g.sigma, "estimated|known", "with --phase1: sigma estimated (default) or known");
        value(profile, "--sigma-value", g.sigma_value, "S",
              "means (--mu0, --mu1, --from, --to, --step) in the process's units, whose sigma is S");
        start(profile, "the head start: the ARLs from S instead of 0 (0 <= S < h)");
        format(profile);

        CLI::App* batch = command(
            "batch", "batch FILE|- [--out FILE] [--jobs N] [--format csv|json]",
            "Design many schemes: reads a CSV of requests (FILE, or standard input for -) with the header "
            "sides,mu0,mu1,arl0,arl1[,h0] (columns in any order, blanks around names and values ignored; sides "
            "one or two; h0 may be left empty; other columns are the user's own) and writes a CSV of results "
            "with the header row,<the input's columns>,status,h,k,arl_mu0,arl_mu1,message,schemes,h1,k1,h2,k2,"
            "min_arl_mu1,min_h,min_k: one row per request, in the input's order, with the request's line number "
            "in the input and its fields as read.  Blank lines are skipped.  Each request must have mu0 < mu1 and "
            "ARL0 > ARL1.  status to message are the module's XCUSUMHK: status is designed, no_scheme, invalid "
            "(the row is malformed), failure (the routine's failure status), fault (a floating-point fault) or "
            "timeout; arl_mu0 and arl_mu1 are its scheme's ARLs at mu0 and mu1 (by the module), and message says "
            "why a row designed nothing, or flags where the engine's ARL of the module's scheme differs.  The "
            "rest is the design engine's: the number of schemes meeting both requirements, the first two (by h), "
            "and the least ARL at mu1 with its h and k.  --format json writes one JSON object per row instead "
            "(\"row\", \"input\", \"status\", \"message\", \"module\", \"schemes\", \"minimum\").  The exit "
            "code follows the engine: 0 when every row has a scheme, 1 when one has none, 2 for a malformed row.  "
            "Rows are read as a stream (a line may hold at most 1 MiB) and each result is written once the rows "
            "before it are; the first failed write stops the batch.  The output file appears complete or not at "
            "all: it is written beside its name and renamed when done, so an interrupted batch leaves the old "
            "file as it was (a link is followed, the old file's mode kept, a hard-linked file refused; a device "
            "or pipe is written into).  About once a second a batch reports its progress on standard error.  "
            "Optional columns phase1_m, subgroup_size (default 1) and guarantee P: the row also carries "
            "guaranteed_h1 and guaranteed_prob, the h with P(CARL >= arl0) = 1 - P for the k of the first scheme "
            "when mu0 and sigma are estimated from phase1_m subgroups (\"guaranteed\": {\"h1\", \"prob_at_least\"} "
            "in JSON).");
        batch->add_option("FILE", g.positional, "the requests (- for standard input)")->type_name("");
        value(batch, "--out", g.out, "FILE", "write the results to FILE (default and -: standard output); not the input");
        value(batch, "--jobs", g.jobs, "N",
              "design in N worker processes (default: the number of cores); the output is the same for any N");
        value(batch, "--format", g.format, "csv|json", "the results as CSV (default) or as JSON lines");

        CLI::App* help = command("help", "help [COMMAND]", "Describe a command, or all of them.");
        help->add_option("COMMAND", g.topic)->type_name("");
        app.footer(std::string("Global options may also follow the command.  mobrelva-host help COMMAND (or "
                               "mobrelva-host COMMAND --help) describes a command and its options.\n\n") +
                   exit_code_text);
    }
};

// Why the line's left-over words were not taken: an option of another
// command, an unknown option, or an argument too many.
std::string left_over(const Commands& c, const std::vector<std::string>& words, const std::string& command) {
    for (const std::string& word : words) {
        if (word.size() < 2 || word[0] != '-') continue;
        const std::string name = word.substr(0, word.find('='));
        for (const auto& [other, app] : c.by_name)
            for (const CLI::Option* option : app->get_options())
                if (option->check_name(name))
                    return "option " + name + " does not apply to " + (command.empty() ? "this line" : command) +
                           " (see " + (command.empty() ? "" : command + " ") + "--help)";
        return "unknown option " + in_quotes(word);
    }
    if (command.empty())
        return "unknown command " + in_quotes(words.front()) + " (records, call, arl, design, profile or batch)";
    return "unexpected argument " + in_quotes(words.front()) + " after " + command;
}

// An option that takes a value, followed by nothing or by another option
// ("--k --h 4"): CLI11 would take it as given without a value, and a later
// check would blame something else.
std::string missing_value(const Commands& c, const std::vector<std::string>& words) {
    auto takes_value = [&](const std::string& word) {
        for (const CLI::Option* option : c.app.get_options())
            if (option->check_name(word)) return option->get_expected_min() > 0;
        for (const auto& [name, app] : c.by_name)
            for (const CLI::Option* option : app->get_options())
                if (option->check_name(word)) return option->get_expected_min() > 0;
        return false;
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.rfind("--", 0) != 0 || word.find('=') != std::string::npos || !takes_value(word)) continue;
        if (i + 1 == words.size() || words[i + 1].rfind("--", 0) == 0)
            return "option " + word + " needs a value";
    }
    return {};
}

}  // namespace

std::string parse_command_line(int argc, const char* const* argv, CommandLine& line, int cores) {
    Commands c;
    // Words after "--" are the command's arguments, whatever they look like.
    std::vector<std::string> words(argv + 1, argv + argc), after;
    if (auto dashes = std::find(words.begin(), words.end(), "--"); dashes != words.end()) {
        after.assign(dashes + 1, words.end());
        words.erase(dashes, words.end());
    }
    if (std::string e = missing_value(c, words); !e.empty()) return e;
    std::reverse(words.begin(), words.end());  // CLI11 takes the words last first
    try {
        c.app.parse(words);
    } catch (const CLI::CallForHelp&) {
        CLI::App* asked = c.app.get_subcommands().empty() ? &c.app : c.app.get_subcommands().front();
        line.command = Command::help;
        line.help_text = asked->help();
        return {};
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        std::replace(what.begin(), what.end(), '\n', ' ');
        return what;
    }
    if (c.g.version) {
        if (!c.app.remaining().empty() || !c.app.get_subcommands().empty() || !after.empty())
            return "--version takes no arguments and no command";
        line.command = Command::version;
        return check_global(c.g, line);
    }
    const std::vector<CLI::App*> chosen = c.app.get_subcommands();
    const std::string name = chosen.empty() ? "" : chosen.front()->get_name();
    std::vector<std::string> extra = c.app.remaining();
    if (!chosen.empty()) {
        const std::vector<std::string> own = chosen.front()->remaining();
        extra.insert(extra.begin(), own.begin(), own.end());
    }
    if (!extra.empty()) return left_over(c, extra, name);
    if (chosen.empty())
        return "no command given (records, call, arl, design, profile or batch; see --help)";
    c.g.positional.insert(c.g.positional.end(), after.begin(), after.end());
    if (std::string e = check_global(c.g, line); !e.empty()) return e;

    std::string error;
    if (name == "help") {
        if (c.g.topic.size() > 1) return "help takes one COMMAND";
        if (c.g.topic.empty()) {
            line.help_text = c.app.help();
        } else {
            const auto found = c.by_name.find(c.g.topic.front());
            if (found == c.by_name.end())
                return "unknown command " + in_quotes(c.g.topic.front()) + " (records, call, arl, design, profile or batch)";
            line.help_text = found->second->help();
        }
        line.command = Command::help;
        return {};
    }
    if (name == "records") {
        error = no_arguments(c.g, "records");
        line.command = Command::records;
    } else if (name == "call") {
        error = check_call(c.g, line);
        line.command = Command::call;
    } else if (name == "arl") {
        error = check_arl(c.g, line);
        line.command = Command::arl;
    } else if (name == "design") {
        Sides sides = Sides::one;
        error = no_arguments(c.g, "design");
        if (error.empty()) error = check_sides(c.g, "design", sides);
        if (error.empty()) {
            if (c.g.phase1_size)
                error = check_phase1_size(c.g, sides, line);
            else if (!c.g.phase1.empty())
                error = check_guarantee(c.g, sides, line);
            else if (!c.g.subgroup_size.empty() && c.g.sigma_value.empty())
                error = "--subgroup-size goes with --phase1 M, --phase1-size or --sigma-value S (design)";
            else if (std::string e = phase1_options_alone(c.g, "design"); !e.empty())
                error = e;
            else
                error = any_side_option(c.g)                 ? check_side_design(c.g, sides, line)
                        : c.g.k.empty() && c.g.h.empty() ? check_design(c.g, "design", sides, line)
                                                         : check_single(c.g, sides, line);
        }
        if (error.empty()) error = check_format(c.g, false, line.format);
        if (error.empty()) error = check_raw_units(c.g, line);
        line.command = Command::design;
    } else if (name == "profile") {
        error = check_profile(c.g, line);
        line.command = Command::profile;
    } else if (name == "batch") {
        error = check_batch(c.g, line, cores);
        line.command = Command::batch;
    }
    if (!error.empty()) line.command = Command::none;
    return error;
}

}  // namespace mobrelva_cli
