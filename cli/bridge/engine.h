// The design engine (designer/) as the commands call it: the commands'
// schemes and requests in the engine's terms, and each engine call turned
// into its value or the engine's reason for having none, so that no
// exception reaches a report.
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/bridge/scheme.h"
#include "designer/design.h"
#include "designer/model/values.h"
#include "designer/run_length.h"

namespace mobrelva_cli {

// Why the engine gave no value: its own words, and which way it failed.
struct EngineFailure {
    enum class Kind {
        // A search found nothing: no h (or k, or m) gives what was asked
        // (the engine's refusal of arguments, std::logic_error; the
        // command line has checked them, so a refusal is of this kind).
        none_exists,
        // The value lies beyond what the engine resolves
        // (mobrelva_designer::UnresolvedError), or it could not evaluate.
        unresolved,
    };
    std::string reason;
    Kind kind = Kind::unresolved;
};

// A value, or why there is none.
template <class T>
using EngineAnswer = std::variant<T, EngineFailure>;

// The reason of an answer without a value; null when it has one.
template <class T>
const std::string* why_not(const EngineAnswer<T>& answer) {
    const EngineFailure* failure = std::get_if<EngineFailure>(&answer);
    return failure != nullptr ? &failure->reason : nullptr;
}

// The reason of an answer known to have no value.
template <class T>
const std::string& reason(const EngineAnswer<T>& answer) {
    return std::get<EngineFailure>(answer).reason;
}

// The engine's reason without the name of its function ("h_for_k: no h
// ..." reads "no h ..."): the user called a command, not the function.
std::string engine_reason(std::string_view what);

// f's value, or the engine's reason (the exception's message) for having
// none and its kind: std::logic_error (std::invalid_argument,
// std::domain_error) for a search that found nothing, anything else for a
// value the engine could not resolve.
template <class F>
auto engine_answer(F&& f) -> EngineAnswer<decltype(f())> {
    try {
        return f();
    } catch (const std::logic_error& e) {
        return EngineFailure{engine_reason(e.what()), EngineFailure::Kind::none_exists};
    } catch (const std::exception& e) {
        return EngineFailure{engine_reason(e.what()), EngineFailure::Kind::unresolved};
    }
}

// The ARL from `start` (0: the zero state) with its error estimate.
EngineAnswer<mobrelva_designer::ArlValue> engine_arl(const Scheme& scheme, double mean, double start = 0);

// The conditional steady-state ARL at `mean` after a long run at
// `in_control_mean`.
// D_tau, tau = 1..count, after a change at observation tau from
// in_control_mean to mean (delay_profile.h).
EngineAnswer<std::vector<mobrelva_designer::ArlValue>> engine_delays(const Scheme& scheme, double mean,
                                                                     double in_control_mean, int count, double start);

EngineAnswer<mobrelva_designer::ArlValue> engine_steady_state_arl(const Scheme& scheme, double mean,
                                                                  double in_control_mean);

// For each p, the smallest run length n with P(RL <= n) >= p with its
// bounds, or why it lies beyond what the engine resolves (above 2^63 - 1
// among them).
using Quantile = mobrelva_designer::QuantileValue;
std::vector<EngineAnswer<Quantile>> engine_quantiles(const Scheme& scheme, double mean, const std::vector<double>& ps,
                                                      double start = 0);

// Every scheme meeting both requirements and the least ARL at mu1 (the
// request's h0 is the module's business and is not passed on).
EngineAnswer<mobrelva_designer::DesignResult> engine_design(const ModuleRequest& request);

// h for k with ARL arl0 at mu0 from `start`; k for h with ARL arl0 at mu0.
EngineAnswer<double> engine_h_for_k(Sides sides, double k, double mu0, double arl0, double start);
EngineAnswer<mobrelva_designer::SideIntervals> engine_h_for_k_sides(double k_upper, double k_lower, double mu0,
                                                                    double arl0);
EngineAnswer<double> engine_k_for_h(Sides sides, double h, double mu0, double arl0, double start);

// Schemes whose h and k agree to this (relative above 1, absolute below)
// are taken to be the same: the module's 24 nodes put its schemes within
// about 1e-4 of the engine's for h up to 12, while two schemes of one
// request differ by far more.
inline constexpr double same_scheme_tolerance = 1e-3;
bool same_scheme(double h1, double k1, double h2, double k2);

}  // namespace mobrelva_cli
