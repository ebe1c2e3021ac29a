#include "designer/lattice/lattice_rows.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "designer/lattice/tail_table.h"

namespace mobrelva_designer {

namespace {

// Appends a row from its (target, probability) pairs.
void close_row(LatticeRows& rows, std::map<int, double>& entries, double signal) {
    for (const auto& [target, p] : entries) {
        rows.target.push_back(target);
        rows.probability.push_back(p);
    }
    entries.clear();
    rows.signal.push_back(signal);
    rows.first.push_back(rows.target.size());
}

}  // namespace

double probability_ulps(const LatticeRows& rows) {
    double least = 1;
    for (const double p : rows.probability) least = std::min(least, p);
    for (const double s : rows.signal)
        if (s > 0) least = std::min(least, s);
    return 40 + 4 * std::fabs(std::log(least));
}

LatticeRows side_rows(const CountFamily& family, double theta, const LatticeSide& side) {
    LatticeRows rows;
    rows.states = static_cast<int>(side.top + 1);
    rows.first.push_back(0);
    // The window of X over every row: the ranges move monotonically with s.
    const StepRange at_zero = step_range(side, 0), at_top = step_range(side, side.top);
    const TailTable law(family, theta, std::min(at_zero.first, at_top.first), std::max(at_zero.last, at_top.last));
    const bool up = side.direction > 0;
    std::map<int, double> entries;
    for (std::int64_t s = 0; s <= side.top; ++s) {
        const StepRange r = step_range(side, s);
        // X below the range: the upper sum resets, the lower signals; above
        // it the other way round.
        const double below = law.cdf(r.first - 1), above = law.sf(std::max(r.last, r.first - 1));
        if (const double reset = up ? below : above; reset > 0) entries[0] += reset;
        const std::int64_t last = std::min(r.last, family.support_max());
        for (std::int64_t x = std::max<std::int64_t>(r.first, 0); x <= last; ++x)
            if (const double p = law.pmf(x); p > 0) entries[static_cast<int>(next_state(side, s, x))] += p;
        close_row(rows, entries, up ? above : below);
    }
    return rows;
}

LatticeRows joint_rows(const CountFamily& family, double theta, const LatticeSide& upper, const LatticeSide& lower) {
    LatticeRows rows;
    rows.states = static_cast<int>((upper.top + 1) * (lower.top + 1));
    rows.first.push_back(0);
    // X keeps the upper sum from u at or below top+ up to step_range(upper,
    // u).last, and the lower from l at or below top- from step_range(lower,
    // l).first on; the widest window is at u = l = 0.
    const std::int64_t window = std::max<std::int64_t>(step_range(lower, 0).first, 0);
    const TailTable law(family, theta, window, std::max(step_range(upper, 0).last, window - 1));
    std::map<int, double> entries;
    for (std::int64_t u = 0; u <= upper.top; ++u)
        for (std::int64_t l = 0; l <= lower.top; ++l) {
            const std::int64_t first = std::max<std::int64_t>(step_range(lower, l).first, 0);
            const std::int64_t last = std::min(step_range(upper, u).last, family.support_max());
            if (last < first) {
                close_row(rows, entries, 1.0);
                continue;
            }
            for (std::int64_t x = first; x <= last; ++x) {
                const std::int64_t up = std::max<std::int64_t>(0, next_state(upper, u, x));
                const std::int64_t down = std::max<std::int64_t>(0, next_state(lower, l, x));
                if (const double p = law.pmf(x); p > 0) entries[joint_index(lower, up, down)] += p;
            }
            close_row(rows, entries, law.cdf(first - 1) + law.sf(last));
        }
    return rows;
}

}  // namespace mobrelva_designer
