#include "cli/no_scheme_advice.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include <fmt/format.h>

#include "cli/text_util.h"

namespace mobrelva_host {

namespace {

constexpr int bisection_steps = 14;
// The advice stops looking (and says what it found so far) after this long:
// a search that does not settle can take a fraction of a second per call.
constexpr std::chrono::seconds advice_budget{5};
constexpr double other_starts[] = {small_start_h, module_default_start_h, 8.0, 16.0};

// The request designed from its own start, from small_start_h or from 8;
// the first attempt that designs a scheme, if any.
std::optional<DesignAttempt> designs(const Module& module, const DesignRequest& request, const CallOptions& options) {
    const std::optional<double> starts[] = {std::nullopt, small_start_h, 8.0};
    for (const std::optional<double>& start : starts) {
        DesignAttempt attempt = attempt_design(module, request, options, start);
        if (attempt.designed()) return attempt;
    }
    return std::nullopt;
}

// The double that v's decimal text (12 digits) reads as: 9.3, not
// 9.3000000000000007, so that the value shown is the value designed.
double clean_decimal(double v) {
    double clean = v;
    std::sscanf(fmt::format("{:.12g}", v).c_str(), "%lf", &clean);
    return clean;
}

// v rounded to two significant digits, up or down.
double round_two_digits(double v, bool up) {
    if (!(v > 0)) return v;
    const double unit = std::pow(10.0, std::floor(std::log10(v)) - 1);
    return clean_decimal((up ? std::ceil(v / unit) : std::floor(v / unit)) * unit);
}

// One relaxed parameter, the request's `field`: the request's value does
// not design, `good` is tried and then pushed further out by `widen` up to
// `tries` times.  Bisection (on a log scale for ARLs) keeps
// `good` a value that designs; `rounded` gives a round value beyond it.
struct Relaxer {
    const Module& module;
    const DesignRequest& request;
    const CallOptions& options;
    std::chrono::steady_clock::time_point deadline;

    bool out_of_time() const { return std::chrono::steady_clock::now() > deadline; }

    // The request with its `field` at v.
    DesignRequest with(double DesignRequest::*field, double v) const {
        DesignRequest q = request;
        q.*field = v;
        return q;
    }

    std::optional<Relaxation> find(const std::string& option, double DesignRequest::*field, double good, int tries,
                                   const std::function<double(double)>& widen, bool log_scale,
                                   const std::function<double(double)>& rounded) const {
        auto make = [&](double v) { return with(field, v); };
        double bad = request.*field;
        std::optional<DesignAttempt> found;
        for (int i = 0; i < tries && !out_of_time() && !(found = designs(module, make(good), options)); ++i) {
            bad = good;
            good = widen(good);
        }
        if (!found) return std::nullopt;
        auto to = [&](double v) { return log_scale ? std::log(v) : v; };
        auto from = [&](double u) { return log_scale ? std::exp(u) : u; };
        double lo = to(bad), hi = to(good);
        for (int i = 0; i < bisection_steps && !out_of_time(); ++i) {
            const double mid = 0.5 * (lo + hi);
            if (std::optional<DesignAttempt> a = designs(module, make(from(mid)), options)) {
                hi = mid;
                found = a;
            } else {
                lo = mid;
            }
        }
        Relaxation r;
        r.option = option;
        r.limit = from(hi);
        r.example = r.limit;
        r.example_design = found->call;
        const double example = rounded(r.limit);
        if (std::optional<DesignAttempt> a = designs(module, make(example), options)) {
            r.example = example;
            r.example_design = a->call;
        }
        return r;
    }
};

}  // namespace

std::optional<double> critical_arl(const std::vector<std::string>& messages) {
    for (const std::string& m : messages) {
        double value = 0;
        char tail[16] = {};
        if (std::sscanf(m.c_str(), "A minimum value around %lf is critica%15s", &value, tail) == 2 &&
            std::isfinite(value))
            return value;
    }
    return std::nullopt;
}

NoSchemeAdvice advise_no_scheme(const Module& module, const DesignRequest& request, const CallOptions& options,
                                const DesignAttempt& failed) {
    NoSchemeAdvice advice;
    advice.critical = critical_arl(failed.call.messages);

    // A bottom below the requirement means the search passed a scheme by:
    // another start may find it.
    if (advice.critical && *advice.critical < request.arl1) {
        for (double start : other_starts) {
            if (start == failed.start_h) continue;
            DesignAttempt attempt = attempt_design(module, request, options, start);
            if (attempt.designed()) {
                advice.other_start = attempt;
                return advice;
            }
        }
    }

    const Relaxer relaxer{module, request, options, std::chrono::steady_clock::now() + advice_budget};
    const double shift = request.mu1 - request.mu0;
    // A larger ARL at mu1, from just above the bottom the module reported,
    // doubling up to below the ARL at mu0.
    const double arl1_try = advice.critical && *advice.critical > request.arl1 && *advice.critical < request.arl0
                                ? std::fmin(*advice.critical * 1.05, std::sqrt(*advice.critical * request.arl0))
                                : std::sqrt(request.arl1 * request.arl0);
    if (auto r = relaxer.find(
            "--arl1", &DesignRequest::arl1, arl1_try, 8, [&](double a) { return std::sqrt(a * request.arl0); }, true,
            [](double a) { return round_two_digits(a, true); }))
        advice.relaxations.push_back(*r);
    // A smaller ARL at mu0, halving down towards the ARL at mu1.
    if (auto r = relaxer.find(
            "--arl0", &DesignRequest::arl0, std::sqrt(request.arl0 * request.arl1), 8,
            [&](double a) { return std::sqrt(a * request.arl1); }, true,
            [](double a) { return round_two_digits(a, false); }))
        advice.relaxations.push_back(*r);
    // Means further apart: mu1 moved out, the shift doubling.
    if (auto r = relaxer.find(
            "--mu1", &DesignRequest::mu1, request.mu0 + 2 * shift, 5,
            [&](double m) { return request.mu0 + 2 * (m - request.mu0); }, false,
            [&](double m) { return clean_decimal(request.mu0 + round_two_digits(m - request.mu0, true)); }))
        advice.relaxations.push_back(*r);
    advice.cut_short = relaxer.out_of_time();
    return advice;
}

std::string advice_text(const NoSchemeAdvice& advice, const DesignRequest& request, const DesignAttempt& failed) {
    std::string text;
    if (advice.other_start) {
        const CallResult& c = advice.other_start->call;
        text += fmt::format(
            "The search from h = {:g} turned back at an ARL of about {:.3g} at mu1, below the {:g} asked "
            "for, so the requirements can be met: the search passed over a scheme.\n",
            failed.start_h, *advice.critical, request.arl1);
        text += fmt::format(
            "The search from h = {:g} finds one: h = {:.6g}, k = {:.6g} (run again with --h0 {:g}, or with "
            "--both for both schemes).\n",
            advice.other_start->start_h, c.h, c.k, advice.other_start->start_h);
        return text;
    }
    if (advice.critical && *advice.critical >= request.arl1)
        text += fmt::format(
            "While the ARL at mu0 = {:g} is held at {:g}, the ARL at mu1 = {:g} cannot be brought down to "
            "{:g}: about {:.3g} is the least the search reaches.\n",
            request.mu0, request.arl0, request.mu1, request.arl1, *advice.critical);
    else
        text += fmt::format("No {} scheme with ARL {:g} at mu0 = {:g} was found that has ARL {:g} at mu1 = {:g}.\n",
                          sides_name(request.sides), request.arl0, request.mu0, request.arl1, request.mu1);
    const std::string cut_short = fmt::format("(The search for relaxations was cut short after {} seconds.)\n",
                                            static_cast<long long>(advice_budget.count()));
    if (advice.relaxations.empty()) {
        text +=
            "Relaxing one requirement at a time (a larger ARL at mu1, a smaller ARL at mu0, or mu1 further "
            "from mu0) gave no scheme either; check the request.\n";
        return advice.cut_short ? text + cut_short : text;
    }
    text += "Any one of these changes gives a scheme (each value shown was designed by the module):\n";
    for (const Relaxation& r : advice.relaxations) {
        const char* what = r.option == "--arl1"   ? "a larger ARL at mu1: at least about"
                           : r.option == "--arl0" ? "a smaller ARL at mu0: at most about"
                                                  : "the means further apart: mu1 at least about";
        text += fmt::format("  - {} {:.3g}; e.g. {} {:g} gives h = {:.6g}, k = {:.6g}\n", what, r.limit, r.option,
                          r.example, r.example_design.h, r.example_design.k);
    }
    return advice.cut_short ? text + cut_short : text;
}

}  // namespace mobrelva_host
