// The table phi(x_j - x_i) of a grid.
//
// Method: phi(x_j - x_i) is symmetric in i and j (x_j - x_i and x_i - x_j
// round to numbers of opposite sign and equal magnitude), so the upper half
// of each row is computed by exact_difference_row and mirrored into the
// lower half.  Each entry is corrected for the roundings of the difference
// and of its square, so that it is phi of the exact difference of the nodes: the
// kernel multiplies it by e^{d x_j} e^{-d x_i} of the exact nodes, and
// those roundings would otherwise cost about (x_j - x_i)^2 / 2 + |x_j -
// x_i| h ulps however small the kernel's own argument x_j - x_i - d.
//
// Accuracy: each entry within 4 ulp of phi(x_j - x_i) for the exact
// difference (the kernel's 3 ulp and the correction's rounding).
// Each thread keeps the last few tables (the accurate and check grids of
// one h, the screening grid of a search, the head-start grids) and reuses
// one when the grid's h and nodes match exactly; a table that reaches too
// short is rebuilt with the longer reach.  Evaluations build a table for
// every grid; searches build one the second time its grid is asked for in
// a row of misses, so a search that changes h at every evaluation pays
// nothing for it.
#include "designer/kernel/difference_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "designer/kernel/gaussian_kernel.h"

namespace mobrelva_designer {

namespace {

constexpr double max_reach = 37.5;
// Tables are built with at least this reach: it covers the band of every
// drift |d| <= 2 (band_half_width = 10 for d >= 0), so a search over k
// rarely rebuilds.
constexpr double least_reach = 12.5;
constexpr std::size_t cached_tables = 4;

bool same_grid(const Grid& grid, double h, const std::vector<double>& nodes) {
    return grid.h == h && grid.nodes.size() == nodes.size() &&
           (nodes.empty() || std::memcmp(grid.nodes.data(), nodes.data(), nodes.size() * sizeof(double)) == 0);
}

}  // namespace

void DifferenceTable::build(const Grid& grid, double reach) {
    h_ = grid.h;
    nodes_ = grid.nodes;
    reach_ = reach;
    const int n = static_cast<int>(nodes_.size());
    first_.assign(n + 1, 0);
    last_.assign(n + 1, 0);
    offset_.assign(n + 2, 0);
    for (int i = 0; i <= n; ++i) {
        const double x = i < n ? nodes_[i] : 0.0;
        first_[i] = static_cast<int>(std::lower_bound(nodes_.begin(), nodes_.end(), x - reach) - nodes_.begin());
        last_[i] = static_cast<int>(std::upper_bound(nodes_.begin(), nodes_.end(), x + reach) - nodes_.begin());
        offset_[i + 1] = offset_[i] + static_cast<std::size_t>(last_[i] - first_[i]);
    }
    values_.assign(offset_[n + 1], 0.0);
    const std::vector<double> ones(static_cast<std::size_t>(n), 1.0);
    for (int i = 0; i < n; ++i) {
        // Columns j >= i of row i, then row j's column i by symmetry.
        double* r = values_.data() + offset_[i] - first_[i];
        exact_difference_row(nodes_.data() + i, ones.data(), last_[i] - i, nodes_[i], r + i);
        for (int j = i + 1; j < last_[i]; ++j)
            if (first_[j] <= i) values_[offset_[j] + (i - first_[j])] = r[j];
    }
    // The atom's row.
    double* atom = values_.data() + offset_[n];
    exact_difference_row(nodes_.data(), ones.data(), last_[n], 0.0, atom);
}

namespace {

// The tables of this thread and the grids met once, in the order they came.
struct TableCache {
    std::array<DifferenceTable, cached_tables> tables;
    std::size_t next = 0;
    std::array<Grid, cached_tables> seen;
    std::size_t next_seen = 0;
    int open_calls = 0;
    TablePolicy policy = TablePolicy::search;
};
thread_local TableCache cache;

}  // namespace

EngineCall::EngineCall(TablePolicy policy) {
    if (cache.open_calls++ != 0) return;
    cache.policy = policy;
    // A search starts from an empty cache, so that which kernels come from
    // tables depends on its arguments alone, not on the calls before it.
    if (policy == TablePolicy::search) {
        for (DifferenceTable& t : cache.tables) t.h_ = -1;
        for (Grid& g : cache.seen) g.h = -1;
        cache.next = cache.next_seen = 0;
    }
}

EngineCall::~EngineCall() { --cache.open_calls; }

const DifferenceTable* difference_table(const Grid& grid, double reach) {
    auto& tables = cache.tables;
    auto& next = cache.next;
    auto& seen = cache.seen;
    auto& next_seen = cache.next_seen;
    reach = std::min(max_reach, reach);
    for (DifferenceTable& t : tables)
        if (same_grid(grid, t.h_, t.nodes_)) {
            if (t.reach_ < reach) t.build(grid, std::min(max_reach, std::max(reach, 1.5 * t.reach_)));
            return &t;
        }
    bool met = false;
    for (const Grid& g : seen) met = met || same_grid(grid, g.h, g.nodes);
    if (!met && cache.policy == TablePolicy::search) {
        // A grid met for the first time: most are met only once (a root
        // search in h moves h at every step), and building the table costs
        // more than one direct kernel.
        seen[next_seen].h = grid.h;
        seen[next_seen].nodes = grid.nodes;
        next_seen = (next_seen + 1) % cached_tables;
        return nullptr;
    }
    DifferenceTable& t = tables[next];
    next = (next + 1) % cached_tables;
    t.build(grid, std::min(max_reach, std::max(reach, least_reach)));
    return &t;
}

}  // namespace mobrelva_designer
