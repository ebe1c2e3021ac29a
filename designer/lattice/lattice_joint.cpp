#include "designer/lattice/lattice_joint.h"

#include <algorithm>
#include <limits>
#include <string>

#include "designer/lattice/tail_table.h"
#include "designer/model/unresolved.h"
#include "designer/numeric/gth_factor.h"

namespace mobrelva_designer {

namespace {

int checked_states(const LatticeSide& upper, const LatticeSide& lower) {
    const std::int64_t states = (upper.top + 1) * (lower.top + 1);
    if (states > max_lattice_joint_states)
        throw UnresolvedError("the two-sided chart's pair of sums takes " + std::to_string(states) +
                              " values on its lattice, more than " + std::to_string(max_lattice_joint_states) +
                              " that its joint chain holds");
    return static_cast<int>(states);
}

}  // namespace

double joint_lattice_arl(const CountFamily& family, double theta, const LatticeSide& upper,
                         const LatticeSide& lower, std::int64_t start) {
    const int n = checked_states(upper, lower);
    const std::int64_t width = lower.top + 1;
    // (u, l) at n - 1 - (u width + l): (0, 0) last.
    const auto index = [&](std::int64_t u, std::int64_t l) { return static_cast<std::size_t>(n - 1 - (u * width + l)); };
    // X keeps the upper sum from u at or below top+ up to last, and the
    // lower from l at or below top- from first on.
    const std::int64_t first_at_zero = step_range(lower, 0).first, last_at_zero = step_range(upper, 0).last;
    const std::int64_t window = std::max<std::int64_t>(first_at_zero, 0);
    const TailTable law(family, theta, window, std::max(last_at_zero, window - 1));
    std::vector<double> kernel(static_cast<std::size_t>(n) * n, 0.0), signal(n);
    for (std::int64_t u = 0; u <= upper.top; ++u)
        for (std::int64_t l = 0; l <= lower.top; ++l) {
            const std::size_t from = index(u, l);
            const std::int64_t first = std::max<std::int64_t>(step_range(lower, l).first, 0);
            const std::int64_t last = std::min(step_range(upper, u).last, family.support_max());
            if (last < first) {
                signal[from] = 1;
                continue;
            }
            signal[from] = law.cdf(first - 1) + law.sf(last);
            double* row = &kernel[from * n];
            for (std::int64_t x = first; x <= last; ++x) {
                const std::int64_t up = std::max<std::int64_t>(0, next_state(upper, u, x));
                const std::int64_t down = std::max<std::int64_t>(0, next_state(lower, l, x));
                row[index(up, down)] += law.pmf(x);
            }
        }
    const GthFactor factor(std::move(kernel), std::move(signal), n);
    if (factor.singular()) return std::numeric_limits<double>::infinity();
    const Scaled v = factor.solve(std::vector<double>(n, 1.0));
    const double value = v.x[index(start, start)];
    if (v.scale != 1) return std::numeric_limits<double>::infinity();
    return value;
}

}  // namespace mobrelva_designer
