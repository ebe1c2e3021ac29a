#include "designer/delay_profile.h"
#include "designer/kernel/difference_table.h"

#include <cmath>
#include <numeric>

#include "designer/model/arguments.h"
#include "designer/chain/crosier_operator.h"
#include "designer/chain/discrete_chain.h"
#include "designer/kernel/grid.h"
#include "designer/joint/joint_chain.h"
#include "designer/chain/side_operator.h"
#include "designer/model/errors.h"

namespace mobrelva_designer {

namespace {

constexpr int max_delays = 100000;

// One-sided and Crosier schemes: the dense chain of the in-control
// operator, and the ARLs of the shifted one on the same states.
template <class Operator>
std::vector<double> chain_delays(const Operator& in_control, Operator& shifted, int count, double start) {
    const DiscreteChain chain = banded_chain(in_control, in_control.step_row(start));
    const StepRow first = shifted.step_row(start);
    shifted.factor();
    const std::vector<double> value = shifted.solve(std::vector<double>(chain.size, 1.0));
    std::vector<double> delays = {extend(first, value, 1.0)};
    std::vector<double> law = chain.start_row;
    const std::size_t n = static_cast<std::size_t>(chain.size);
    for (int tau = 2; tau <= count; ++tau) {
        const double total = std::accumulate(law.begin(), law.end(), 0.0);
        if (!(total > 0)) throw Unresolved("conditional_delays", "no run survives to the change point");
        double weighted = 0;
        for (std::size_t i = 0; i < n; ++i) weighted += law[i] * value[i];
        delays.push_back(weighted / total);
        std::vector<double> next(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            const double w = law[i] / total;
            if (w == 0) continue;
            const double* row = &chain.kernel[i * n];
            for (std::size_t j = 0; j < n; ++j) next[j] += w * row[j];
        }
        law.swap(next);
    }
    return delays;
}

std::vector<double> delays_at(const Scheme& scheme, double mean, double in_control_mean, int count, double start,
                              Resolution resolution) {
    const Grid grid = make_grid(scheme.h, resolution, true);
    if (scheme.sides == Sides::crosier) {
        const CrosierOperator in_control(grid, in_control_mean, scheme.k);
        CrosierOperator shifted(grid, mean, scheme.k);
        return chain_delays(in_control, shifted, count, start);
    }
    if (scheme.sides == Sides::one) {
        const SideOperator in_control(grid, in_control_mean - scheme.k);
        SideOperator shifted(grid, mean - scheme.k);
        return chain_delays(in_control, shifted, count, start);
    }
    const JointSides sides{scheme.k, scheme.h, scheme.lower_k(), scheme.lower_h(), mean};
    return joint_delays(sides, in_control_mean, start, start, count, resolution);
}

}  // namespace

std::vector<ArlValue> conditional_delays(const Scheme& scheme, double mean, double in_control_mean, int count,
                                         double start) {
    const EngineCall call(TablePolicy::evaluation);
    constexpr const char* f = "conditional_delays";
    require_scheme(f, scheme);
    require_moderate(f, "mean", mean);
    require_moderate(f, "in_control_mean", in_control_mean);
    require_start(f, start, scheme);
    if (count < 1 || count > max_delays) throw ArgumentError("conditional_delays", "count must lie in [1, 100000]");
    const std::vector<double> accurate = delays_at(scheme, mean, in_control_mean, count, start, Resolution::accurate);
    const std::vector<double> check = delays_at(scheme, mean, in_control_mean, count, start, Resolution::check);
    std::vector<ArlValue> out;
    for (std::size_t i = 0; i < accurate.size(); ++i)
        out.push_back({accurate[i], 2.0 * std::fabs(accurate[i] - check[i]) + 1e-13 * accurate[i]});
    return out;
}

}  // namespace mobrelva_designer
