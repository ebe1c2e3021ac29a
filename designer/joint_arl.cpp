#include "designer/joint_arl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "designer/side_combination.h"
#include "designer/side_operator.h"
#include "designer/unresolved.h"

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

// Solves (I - K) x = b for the substochastic K of n states with exit
// probabilities `exit` (the row sums of K are taken as 1 - exit, each
// diagonal standing for what the others leave), by the elimination of
// Grassmann, Taksar and Heyman (1985): every pivot is the sum of its row's
// exits and off-diagonal entries, and every update adds terms of one sign.
std::vector<double> solve_dense(std::vector<double> k, std::vector<double> exit, std::vector<double> b, int n) {
    auto at = [&](int i, int j) -> double& { return k[static_cast<std::size_t>(i) * n + j]; };
    std::vector<double> pivot(n);
    for (int p = 0; p < n; ++p) {
        double sum = exit[p];
        for (int j = p + 1; j < n; ++j) sum += at(p, j);
        pivot[p] = sum;
        if (!(sum > 0)) {
            pivot[p] = 0;
            continue;
        }
        for (int i = p + 1; i < n; ++i) {
            const double a = at(i, p);
            if (a == 0) continue;
            const double f = a / sum;
            for (int j = p + 1; j < n; ++j) at(i, j) += f * at(p, j);
            exit[i] += f * exit[p];
            b[i] += f * b[p];
        }
    }
    std::vector<double> x(n);
    for (int p = n - 1; p >= 0; --p) {
        if (pivot[p] == 0) {
            x[p] = infinity;
            continue;
        }
        double sum = b[p];
        for (int j = p + 1; j < n; ++j) sum += at(p, j) * x[j];
        x[p] = sum / pivot[p];
    }
    return x;
}

// The values of the states of one level whose rows reach the level itself
// (kappa = 0): (I - K_ll) x = 1 + (the rest of the rows).
void solve_level(const JointGrid& grid, const JointLevel& level, int index, std::vector<double>& value) {
    const int n = level.count;
    std::vector<double> k(static_cast<std::size_t>(n) * n, 0.0), exit(n), b(n, 1.0);
    for (int i = 0; i < n; ++i) {
        double u, v;
        grid.point(level.first + i, u, v);
        const JointRow row = grid.row(u, v, index);
        // What leaves the level: the signal and every landing elsewhere.
        exit[i] = row.signal;
        for (std::size_t e = 0; e < row.state.size(); ++e) {
            const int s = row.state[e];
            if (s >= level.first && s < level.first + n) {
                k[static_cast<std::size_t>(i) * n + (s - level.first)] += row.weight[e];
            } else {
                b[i] += row.weight[e] * value[s];
                exit[i] += row.weight[e];
            }
        }
    }
    const std::vector<double> x = solve_dense(std::move(k), std::move(exit), std::move(b), n);
    for (int i = 0; i < n; ++i) value[level.first + i] = x[i];
}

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
double rising_arl(const JointSides& s, double start_upper, double start_lower, Resolution resolution) {
    const bool at_origin = start_upper == 0 && start_lower == 0;
    const std::vector<double> starts = at_origin ? std::vector<double>{} : std::vector<double>{start_upper + start_lower};
    const JointGrid grid(s, resolution, true, starts, true);
    const int n = grid.states();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> level(n);
    for (int i = 0; i < n; ++i) level[i] = level_of(grid, i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return level[a] > level[b]; });
    std::vector<double> value(n, 0.0);
    std::vector<char> done(n, 0);
    for (int state : order) {
        double u, v;
        grid.point(state, u, v);
        const JointRow row = grid.row(u, v, grid.next_of(state));
        for (int t : row.state)
            if (!done[t]) throw std::logic_error("joint chain: a rising step reaches a level not above its own");
        value[state] = row_value(row, value);
        done[state] = 1;
    }
    if (at_origin) return value[grid.origin_state()];
    return row_value(grid.row(start_upper, start_lower, grid.start_next(0)), value);
}

// Any scheme: the whole chain by dense elimination.
double dense_arl(const JointSides& s, double start_upper, double start_lower, Resolution resolution) {
    const bool at_origin = start_upper == 0 && start_lower == 0;
    const std::vector<double> starts = at_origin ? std::vector<double>{} : std::vector<double>{start_upper + start_lower};
    const JointGrid grid(s, resolution, true, starts, true);
    const int n = grid.states();
    if (n > max_dense_states)
        throw UnresolvedError("the two-sided chain of these unequal sides needs more than 3000 states");
    std::vector<double> k(static_cast<std::size_t>(n) * n, 0.0), exit(n);
    for (int i = 0; i < n; ++i) {
        double u, v;
        grid.point(i, u, v);
        const JointRow row = grid.row(u, v, grid.next_of(i));
        for (std::size_t e = 0; e < row.state.size(); ++e)
            if (row.state[e] != i) k[static_cast<std::size_t>(i) * n + row.state[e]] += row.weight[e];
        exit[i] = row.signal;
    }
    const std::vector<double> value = solve_dense(std::move(k), std::move(exit), std::vector<double>(n, 1.0), n);
    if (at_origin) return value[grid.origin_state()];
    return row_value(grid.row(start_upper, start_lower, grid.start_next(0)), value);
}

}  // namespace

double joint_arl(const JointSides& s, double start_upper, double start_lower, Resolution resolution) {
    const double kappa = s.kappa();
    if (kappa >= std::fabs(s.h_upper - s.h_lower)) return excursion_arl(s, start_upper, start_lower, resolution);
    if (kappa < 0) return rising_arl(s, start_upper, start_lower, resolution);
    return dense_arl(s, start_upper, start_lower, resolution);
}

}  // namespace mobrelva_designer
