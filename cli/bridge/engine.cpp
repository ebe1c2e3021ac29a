#include "cli/bridge/engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "designer/delay_profile.h"
#include "designer/run_length_distribution.h"
#include "designer/steady_state.h"

namespace mobrelva_cli {

std::string engine_reason(std::string_view what) {
    const std::size_t colon = what.find(": ");
    const bool named = colon != std::string_view::npos && colon > 0 &&
                       std::all_of(what.begin(), what.begin() + static_cast<std::ptrdiff_t>(colon),
                                   [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
    return std::string(named ? what.substr(colon + 2) : what);
}

namespace {

template <class F>
auto answer(F&& f) {
    return engine_answer(std::forward<F>(f));
}

}  // namespace

EngineAnswer<mobrelva_designer::ArlValue> engine_arl(const Scheme& scheme, double mean, double start) {
    return answer([&] { return mobrelva_designer::arl(scheme, mean, start); });
}

EngineAnswer<std::vector<mobrelva_designer::ArlValue>> engine_delays(const Scheme& scheme, double mean,
                                                                     double in_control_mean, int count, double start) {
    return answer(
        [&] { return mobrelva_designer::conditional_delays(scheme, mean, in_control_mean, count, start); });
}

EngineAnswer<mobrelva_designer::ArlValue> engine_steady_state_arl(const Scheme& scheme, double mean,
                                                                  double in_control_mean) {
    return answer([&] { return mobrelva_designer::steady_state_arl(scheme, mean, in_control_mean); });
}

std::vector<EngineAnswer<Quantile>> engine_quantiles(const Scheme& scheme, double mean, const std::vector<double>& ps,
                                                      double start) {
    const auto all =
        answer([&] { return mobrelva_designer::run_length_quantile_values(scheme, mean, ps, start); });
    if (const auto* failure = std::get_if<EngineFailure>(&all))
        return std::vector<EngineAnswer<Quantile>>(ps.size(), *failure);
    const std::vector<Quantile>& values = std::get<std::vector<Quantile>>(all);
    return {values.begin(), values.end()};
}

EngineAnswer<mobrelva_designer::DesignResult> engine_design(const ModuleRequest& r) {
    return answer([&] { return mobrelva_designer::design(r); });
}

EngineAnswer<mobrelva_designer::SideIntervals> engine_h_for_k_sides(double k_upper, double k_lower, double mu0,
                                                                    double arl0) {
    return answer([&] { return mobrelva_designer::h_for_k_sides(k_upper, k_lower, mu0, arl0); });
}

EngineAnswer<double> engine_h_for_k(Sides sides, double k, double mu0, double arl0, double start) {
    return answer([&] { return mobrelva_designer::h_for_k(sides, k, mu0, arl0, start); });
}

EngineAnswer<double> engine_k_for_h(Sides sides, double h, double mu0, double arl0, double start) {
    return answer([&] { return mobrelva_designer::k_for_h(sides, h, mu0, arl0, start); });
}

bool same_scheme(double h1, double k1, double h2, double k2) {
    auto close = [](double x, double y) {
        return std::fabs(x - y) <= same_scheme_tolerance * std::fmax(1.0, std::fabs(y));
    };
    return close(h1, h2) && close(k1, k2);
}

}  // namespace mobrelva_cli
