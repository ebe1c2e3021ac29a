#include "cli/engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "designer/run_length_distribution.h"
#include "designer/delay_profile.h"
#include "designer/steady_state.h"

namespace mobrelva_host {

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

mobrelva_designer::Sides engine_sides(Sides sides) {
    switch (sides) {
        case Sides::one: return mobrelva_designer::Sides::one;
        case Sides::two: return mobrelva_designer::Sides::two;
        case Sides::crosier: return mobrelva_designer::Sides::crosier;
    }
    return mobrelva_designer::Sides::one;
}

mobrelva_designer::Scheme engine_scheme(const Scheme& scheme) {
    return {engine_sides(scheme.sides), scheme.k, scheme.h, scheme.asymmetric, scheme.k_lower, scheme.h_lower};
}

EngineAnswer<mobrelva_designer::ArlValue> engine_arl(const Scheme& scheme, double mean, double start) {
    return answer([&] { return mobrelva_designer::arl(engine_scheme(scheme), mean, start); });
}

EngineAnswer<std::vector<mobrelva_designer::ArlValue>> engine_delays(const Scheme& scheme, double mean,
                                                                     double in_control_mean, int count, double start) {
    return answer(
        [&] { return mobrelva_designer::conditional_delays(engine_scheme(scheme), mean, in_control_mean, count, start); });
}

EngineAnswer<mobrelva_designer::ArlValue> engine_steady_state_arl(const Scheme& scheme, double mean,
                                                                  double in_control_mean) {
    return answer([&] { return mobrelva_designer::steady_state_arl(engine_scheme(scheme), mean, in_control_mean); });
}

std::vector<EngineAnswer<Quantile>> engine_quantiles(const Scheme& scheme, double mean, const std::vector<double>& ps,
                                                      double start) {
    const auto all =
        answer([&] { return mobrelva_designer::run_length_quantiles(engine_scheme(scheme), mean, ps, start); });
    if (const auto* why = std::get_if<std::string>(&all)) return std::vector<EngineAnswer<Quantile>>(ps.size(), *why);
    const std::vector<Quantile>& values = std::get<std::vector<Quantile>>(all);
    return {values.begin(), values.end()};
}

EngineAnswer<mobrelva_designer::DesignResult> engine_design(const DesignRequest& r) {
    return answer([&] { return mobrelva_designer::design({engine_sides(r.sides), r.mu0, r.mu1, r.arl0, r.arl1}); });
}

EngineAnswer<mobrelva_designer::SideIntervals> engine_h_for_k_sides(double k_upper, double k_lower, double mu0,
                                                                    double arl0) {
    return answer([&] { return mobrelva_designer::h_for_k_sides(k_upper, k_lower, mu0, arl0); });
}

EngineAnswer<double> engine_h_for_k(Sides sides, double k, double mu0, double arl0, double start) {
    return answer([&] { return mobrelva_designer::h_for_k(engine_sides(sides), k, mu0, arl0, start); });
}

EngineAnswer<double> engine_k_for_h(Sides sides, double h, double mu0, double arl0, double start) {
    return answer([&] { return mobrelva_designer::k_for_h(engine_sides(sides), h, mu0, arl0, start); });
}

bool same_scheme(double h1, double k1, double h2, double k2) {
    auto close = [](double x, double y) {
        return std::fabs(x - y) <= same_scheme_tolerance * std::fmax(1.0, std::fabs(y));
    };
    return close(h1, h2) && close(k1, k2);
}

}  // namespace mobrelva_host
