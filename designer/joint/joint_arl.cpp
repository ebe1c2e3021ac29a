#include "designer/joint/joint_arl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "designer/numeric/gth_factor.h"
#include "designer/joint/side_combination.h"
#include "designer/chain/side_operator.h"
#include "designer/model/errors.h"

namespace mobrelva_designer {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The most states of a chain solved by dense elimination.
constexpr int max_dense_states = 3000;

double row_value(const JointRow& row, const std::vector<double>& value) {
    double sum = 1.0;
    for (std::size_t e = 0; e < row.state.size(); ++e) sum += row.weight[e] * value[row.state[e]];
    return sum;
}

// (I - K) x = b by the subtraction-free factorisation (gth_factor.h);
// +infinity where the solution leaves the double range or a state never
// exits.
std::vector<double> solve_values(const GthFactor& factor, std::vector<double> b) {
    if (factor.singular()) return std::vector<double>(b.size(), infinity);
    Scaled s = factor.solve(std::move(b));
    if (s.scale != 1)
        for (double& x : s.x) x /= s.scale;
    return std::move(s.x);
}

// The values of a level whose rows reach the level itself, given the
// values of every other state they reach.
void solve_level(const JointGrid& grid, const JointLevel& level, int index, std::vector<double>& value) {
    LevelBlock block = level_block(grid, level, index, grid.sides().mean);
    std::vector<double> b(level.count);
    for (int i = 0; i < level.count; ++i) b[i] = row_value(block.rows[i], value);
    const GthFactor factor(std::move(block.k), std::move(block.exit), level.count);
    const std::vector<double> x = solve_values(factor, std::move(b));
    for (int i = 0; i < level.count; ++i) value[level.first + i] = x[i];
}

}  // namespace

std::vector<double> closed_level_values(const JointGrid& grid, int index) {
    const JointLevel& level = grid.levels()[index];
    LevelBlock block = level_block(grid, level, index, grid.sides().mean);
    for (const JointRow& row : block.rows)
        if (!row.state.empty()) throw InternalError("closed_level_values", "a closed level's step lands elsewhere");
    const GthFactor factor(std::move(block.k), std::move(block.exit), level.count);
    return solve_values(factor, std::vector<double>(level.count, 1.0));
}

namespace {

struct SideValues {
    std::vector<double> at_node;  // the side's ARL from each edge node
    double zero;
};

SideValues side_values(double drift, double h, const LevelNodes& nodes, int count, Resolution resolution) {
    SideOperator op(make_grid(h, resolution, true), drift);
    op.factor();
    const std::vector<double> v = op.solve(std::vector<double>(op.nodes() + 1, 1.0));
    SideValues out{{}, v[op.nodes()]};
    for (int j = 0; j < count; ++j) out.at_node.push_back(op.extend(nodes.node[j], v, 1.0));
    return out;
}

// kappa >= |h+ - h-|: the start's excursion over the edges' known values.
double excursion_arl(const JointSides& s, double start_upper, double start_lower, Resolution resolution) {
    const JointGrid grid(s, resolution, false, {start_upper + start_lower}, false);
    const LevelNodes& nodes = grid.nodes();
    const SideValues upper = side_values(s.mean - s.k_upper, s.h_upper, nodes, nodes.upper_count, resolution);
    const SideValues lower = side_values(-(s.mean + s.k_lower), s.h_lower, nodes, nodes.lower_count, resolution);
    std::vector<double> value(grid.states(), 0.0);
    for (int j = 0; j < nodes.upper_count; ++j)
        value[grid.upper_state(j)] = combine_sides(upper.at_node[j], lower.zero, upper.zero, lower.zero).arl;
    for (int j = 0; j < nodes.lower_count; ++j)
        value[grid.lower_state(j)] = combine_sides(upper.zero, lower.at_node[j], upper.zero, lower.zero).arl;
    value[grid.origin_state()] = combine_sides(upper.zero, lower.zero, upper.zero, lower.zero).arl;
    // The start's levels, lowest first: each reaches only the one below.
    const std::vector<JointLevel>& levels = grid.levels();
    for (int l = static_cast<int>(levels.size()) - 1; l >= 0; --l) {
        if (levels[l].next == l) {
            solve_level(grid, levels[l], l, value);
            continue;
        }
        for (int i = 0; i < levels[l].count; ++i) {
            double u, v;
            grid.point(levels[l].first + i, u, v);
            value[levels[l].first + i] = row_value(grid.row(u, v, levels[l].next), value);
        }
    }
    return row_value(grid.row(start_upper, start_lower, grid.start_next(0)), value);
}

double level_of(const JointGrid& grid, int state) {
    double u, v;
    grid.point(state, u, v);
    return u + v;
}

// kappa < 0: every step rises by |kappa| or more, so the values follow
// from the top level down.
std::vector<double> rising_values(const JointGrid& grid) {
    const int n = grid.states();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> level(n);
    for (int i = 0; i < n; ++i) level[i] = level_of(grid, i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return level[a] > level[b]; });
    std::vector<double> value(n, 0.0);
    std::vector<char> done(n, 0);
    JointRow row;
    for (int state : order) {
        double u, v;
        grid.point(state, u, v);
        grid.fill_row(u, v, grid.next_of(state), grid.sides().mean, row);
        for (int t : row.state)
            if (!done[t])
                throw InternalError("rising_values",
                                    "a rising step of the two-sided chain reaches a level not above its own");
        value[state] = row_value(row, value);
        done[state] = 1;
    }
    return value;
}

// kappa >= 0 with unequal sides: the edges' values are unknowns.  Levels
// fall (or stay) while both sides are positive, so every interior value is
// affine in the edges' values, V_t = T_t + sum_e C_te V_e, built level by
// level from the lowest (T the expected steps to the next edge or signal, C
// the probabilities of the edge reached first, both sums of positive
// terms); the edges then solve a system of their own size, whose exits are
// the probabilities of a signal before the next edge.
class EdgeReduction {
public:
    explicit EdgeReduction(const JointGrid& grid)
        : grid_(grid), interior_(grid.upper_state(0)), edges_(grid.states() - interior_) {
        if (edges_ > max_dense_states)
            throw Unresolved("reduced_values", "the two-sided chain of these unequal sides has too many edge states");
        stride_ = static_cast<std::size_t>(edges_);
        time_.resize(interior_);
        signal_.resize(interior_);
        reach_.assign(static_cast<std::size_t>(interior_) * stride_, 0.0);
    }

    // The interior levels from the lowest, then the edges' system.
    std::vector<double> values() {
        const std::vector<JointLevel>& levels = grid_.levels();
        std::vector<int> order(levels.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return levels[a].c < levels[b].c; });
        for (int l : order) {
            if (levels[l].next == l) reduce_own_level(levels[l], l);
            else reduce_level(levels[l]);
        }
        return assemble(edge_values());
    }

private:
    // A row's affine value: time, signal probability and edge coefficients.
    struct Affine {
        double time = 1, signal = 0;
        std::vector<double> reach;
    };

    Affine affine(const JointRow& row) const {
        Affine out{1.0, row.signal, std::vector<double>(stride_, 0.0)};
        for (std::size_t e = 0; e < row.state.size(); ++e) {
            const int t = row.state[e];
            const double w = row.weight[e];
            if (t >= interior_) {
                out.reach[t - interior_] += w;
                continue;
            }
            out.time += w * time_[t];
            out.signal += w * signal_[t];
            const double* r = &reach_[static_cast<std::size_t>(t) * stride_];
            for (std::size_t f = 0; f < stride_; ++f) out.reach[f] += w * r[f];
        }
        return out;
    }

    // kappa = 0: the level's block, with one right-hand side per column.
    void reduce_own_level(const JointLevel& level, int l) {
        LevelBlock block = level_block(grid_, level, l, grid_.sides().mean);
        const GthFactor factor(std::move(block.k), std::move(block.exit), level.count);
        std::vector<Affine> rhs;
        for (const JointRow& row : block.rows) rhs.push_back(affine(row));
        auto column = [&](auto get) {
            std::vector<double> b(level.count);
            for (int i = 0; i < level.count; ++i) b[i] = get(rhs[i]);
            return solve_values(factor, std::move(b));
        };
        const std::vector<double> t = column([](const Affine& a) { return a.time; });
        const std::vector<double> g = column([](const Affine& a) { return a.signal; });
        for (int i = 0; i < level.count; ++i) {
            time_[level.first + i] = t[i];
            signal_[level.first + i] = g[i];
        }
        for (std::size_t f = 0; f < stride_; ++f) {
            const std::vector<double> c = column([f](const Affine& a) { return a.reach[f]; });
            for (int i = 0; i < level.count; ++i) reach_[static_cast<std::size_t>(level.first + i) * stride_ + f] = c[i];
        }
    }

    // A level whose rows reach only levels below it, already reduced.
    void reduce_level(const JointLevel& level) {
        for (int i = 0; i < level.count; ++i) {
            const int state = level.first + i;
            double u, v;
            grid_.point(state, u, v);
            const Affine a = affine(grid_.row(u, v, level.next));
            time_[state] = a.time;
            signal_[state] = a.signal;
            std::copy(a.reach.begin(), a.reach.end(), reach_.begin() + static_cast<std::ptrdiff_t>(state * stride_));
        }
    }

    // The edges' own system.
    std::vector<double> edge_values() const {
        std::vector<double> k(stride_ * stride_, 0.0), exit(edges_), b(edges_);
        for (int e = 0; e < edges_; ++e) {
            double u, v;
            grid_.point(interior_ + e, u, v);
            const Affine a = affine(grid_.row(u, v, grid_.next_of(interior_ + e)));
            b[e] = a.time;
            exit[e] = a.signal;
            for (int f = 0; f < edges_; ++f)
                if (f != e) k[static_cast<std::size_t>(e) * stride_ + f] = a.reach[f];
        }
        return solve_values(GthFactor(std::move(k), std::move(exit), edges_), std::move(b));
    }

    // Every state's value from the edges'.
    std::vector<double> assemble(const std::vector<double>& edge_value) const {
        std::vector<double> value(grid_.states());
        for (int t = 0; t < interior_; ++t) {
            double sum = time_[t];
            const double* r = &reach_[static_cast<std::size_t>(t) * stride_];
            for (int f = 0; f < edges_; ++f) sum += r[f] * edge_value[f];
            value[t] = sum;
        }
        std::copy(edge_value.begin(), edge_value.end(), value.begin() + interior_);
        return value;
    }

    const JointGrid& grid_;
    int interior_, edges_;
    std::size_t stride_ = 0;
    std::vector<double> time_, signal_, reach_;
};

std::vector<double> reduced_values(const JointGrid& grid) { return EdgeReduction(grid).values(); }

// The ARL from a start on the whole chain, with the values of `solve`.
template <class Solve>
double whole_chain_arl(const JointSides& s, double start_upper, double start_lower, Resolution resolution, Solve solve) {
    const bool at_origin = start_upper == 0 && start_lower == 0;
    const std::vector<double> starts = at_origin ? std::vector<double>{} : std::vector<double>{start_upper + start_lower};
    const JointGrid grid(s, resolution, true, starts, true);
    const std::vector<double> value = solve(grid);
    if (at_origin) return value[grid.origin_state()];
    return row_value(grid.row(start_upper, start_lower, grid.start_next(0)), value);
}

// Any scheme: the whole chain by dense elimination.
std::vector<double> eliminated_values(const JointGrid& grid) {
    const int n = grid.states();
    if (n > max_dense_states)
        throw Unresolved("eliminated_values", "the two-sided chain needs more than 3000 states for elimination");
    std::vector<double> k(static_cast<std::size_t>(n) * n, 0.0), exit(n);
    for (int i = 0; i < n; ++i) {
        double u, v;
        grid.point(i, u, v);
        const JointRow row = grid.row(u, v, grid.next_of(i));
        for (std::size_t e = 0; e < row.state.size(); ++e)
            if (row.state[e] != i) k[static_cast<std::size_t>(i) * n + row.state[e]] += row.weight[e];
        exit[i] = row.signal;
    }
    return solve_values(GthFactor(std::move(k), std::move(exit), n), std::vector<double>(n, 1.0));
}

}  // namespace

double joint_arl(const JointSides& s, double start_upper, double start_lower, Resolution resolution) {
    const double kappa = s.kappa();
    if (kappa >= std::fabs(s.h_upper - s.h_lower)) return excursion_arl(s, start_upper, start_lower, resolution);
    return whole_chain_arl(s, start_upper, start_lower, resolution, joint_values);
}

std::vector<double> joint_values(const JointGrid& grid) {
    return grid.sides().kappa() < 0 ? rising_values(grid) : reduced_values(grid);
}

double joint_arl_by_elimination(const JointSides& s, double start_upper, double start_lower, Resolution resolution) {
    return whole_chain_arl(s, start_upper, start_lower, resolution, eliminated_values);
}

}  // namespace mobrelva_designer
