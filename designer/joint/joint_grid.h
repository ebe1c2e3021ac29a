// The states of the joint chain (S+, S-) of a two-sided scheme, and its
// one-step rows.
//
// The pair lives on [0, h+] x [0, h-].  With c = S+ + S- (the level) and
// d = S+ - S-, one step with the observation X moves a point (u, v) to
//   (max(0, u + X - k+), max(0, v - X - k-)),
// so while both sides stay positive the level moves by -kappa exactly,
// kappa = k+ + k-, and d by 2X - (k+ - k-): the image of a point is a line,
// not an area.  The states follow that structure:
//   - interior levels: lines c = const carrying Gauss-Legendre nodes in d
//     over the level's interval max(-c, c - 2h-) < d < min(c, 2h+ - c);
//   - edge nodes: the upper segment (a, 0), a in [0, h+), and the lower
//     (0, b), on composite Gauss-Legendre panels in the level;
//   - the origin (0, 0), an atom.
// A step from a level c lands on the level c - kappa (a whole level, so the
// d-integral there is a Nystrom sum over its nodes), on the upper segment
// at a in (max(0, c - kappa), h+] with density phi(a - u + k+ - mu), on the
// lower segment likewise, or on the origin (when c <= kappa).
//
// Where the functions of the chain are smooth: along a level they are
// analytic in d (every breakpoint of the integral over X, the truncations
// at 0 and the signals, changes order only with c).  Across levels they
// bend where those orders change, at c = kappa, h+ + kappa, h- + kappa, and
// where the domain's corners lie, c = h+, h-; each bend travels by kappa
// per step.  The panels of the level axis therefore break at every point of
// the progressions p + j |kappa| of p in {0, h-, h+, h+ + h-}: the panel
// structure is invariant under the shift by kappa, the node levels map onto
// node levels, and the edge functions are smooth inside every panel.  An
// integral over an edge from a lower limit inside a panel (the landing
// bound c - kappa) integrates the panel's interpolating polynomial.
#pragma once

#include <vector>

#include "designer/kernel/grid.h"

namespace mobrelva_designer {

// The two sides of a scheme and the mean of the observations.
struct JointSides {
    double k_upper, h_upper, k_lower, h_lower, mean;
    double kappa() const { return k_upper + k_lower; }
};

struct JointLevel {
    double c;           // the level u + v
    double lo, hi;      // its interval in d = u - v
    int first = 0;      // index of its first state
    int count = 0;      // its nodes
    int next = -1;      // the level index of c - kappa, or -1 where that leaves (0, h+ + h-)
    std::vector<double> d, weight;  // nodes in d and Gauss weights in X units (half the d width)
    std::vector<double> half_d;     // d / 2, the nodes in X units
};

// The nodes of the level axis [0, h+ + h-] on its panels.  The upper edge
// holds the first `upper_count` of them (those below h+), the lower edge the
// first `lower_count` (below h-); h+ and h- are panel ends.
struct LevelNodes {
    std::vector<double> node, weight;  // ascending
    std::vector<int> panel_first;      // panel p holds nodes [panel_first[p], panel_first[p + 1])
    std::vector<double> panel_left, panel_right;
    std::vector<int> shifted;          // the node at c - kappa (same place in the shifted panel), or -1
    std::vector<double> barycentric;   // the barycentric weight of each node within its panel
    int upper_count = 0, lower_count = 0;
};

// One step from a point: the weights of the states it reaches without a
// signal, and the probability of a signal.
struct JointRow {
    std::vector<int> state;
    std::vector<double> weight;
    double signal = 0;
};

class JointGrid {
public:
    // node_levels: interior levels at the level nodes and the edge and
    // origin states (the whole chain).  starts: levels c0 whose
    // progressions c0 - j kappa, j >= 1, in (0, h+ + h-) are levels too (the
    // levels a start on c0 reaches while both sides stay positive; c0 itself
    // when kappa = 0).  progressions: panel breaks at the progressions
    // (needed where the edge values are unknowns; edges known in closed
    // form need only 0, h-, h+).  Throws Unresolved (errors.h) when
    // the grid would exceed max_joint_states.
    JointGrid(const JointSides& sides, Resolution resolution, bool node_levels, const std::vector<double>& starts,
              bool progressions);

    const JointSides& sides() const { return s_; }
    int states() const { return states_; }
    const std::vector<JointLevel>& levels() const { return levels_; }
    const LevelNodes& nodes() const { return nodes_; }
    // State numbers: interior states first (level by level), then the upper
    // edge's nodes, the lower edge's, and the origin.  Without node levels
    // the edge and origin states carry values known in closed form and
    // have no rows of their own.
    int upper_state(int node) const { return upper_first_ + node; }
    int lower_state(int node) const { return lower_first_ + node; }
    int origin_state() const { return origin_; }
    // The first level of start i's progression, -1 if none.
    int start_next(int i) const { return start_next_[i]; }

    // One step from (u, v) whose level c - kappa is the level `next` (-1:
    // none), without a signal, and the probability of a signal.
    JointRow row(double u, double v, int next) const;
    // The same at another mean of the observations (the grid depends on the
    // sides alone).
    JointRow row(double u, double v, int next, double mean) const;
    // The same into `row`, reusing its storage.
    void fill_row(double u, double v, int next, double mean, JointRow& row) const;

    // The point of a state and the level it reaches while both sides stay
    // positive (-1: none).
    void point(int state, double& u, double& v) const;
    int next_of(int state) const;

private:
    std::vector<double> panel_ends(bool progressions, double tolerance) const;
    void place_nodes(const std::vector<double>& ends, Resolution resolution, bool known_edges, double tolerance);
    void map_shift(bool progressions, double tolerance);
    void add_levels(Resolution resolution, bool node_levels, const std::vector<double>& starts);
    void number_states();
    void add_edge(int count, int first_state, double lower_limit, double centre, JointRow& row) const;
    int add_progression(double c0, Resolution resolution);
    void add_level(double c, Resolution resolution);

    JointSides s_;
    LevelNodes nodes_;
    std::vector<JointLevel> levels_;
    std::vector<int> node_level_;   // interior level of each level node, -1 if none
    std::vector<int> start_next_;
    int upper_first_ = 0, lower_first_ = 0, origin_ = -1, states_ = 0;
};

// The rows of one level's states at `mean`, split into what stays on the
// level (the block of K, and its exits: the signal and every landing
// elsewhere) and the landings elsewhere, for levels whose rows reach the
// level itself (kappa = 0).
struct LevelBlock {
    std::vector<double> k, exit;  // k: count x count by rows
    std::vector<JointRow> rows;
};

LevelBlock level_block(const JointGrid& grid, const JointLevel& level, int index, double mean);

// The most states a joint grid may have: beyond it the chain is refused as
// beyond what the method resolves in reasonable time and memory.
inline constexpr int max_joint_states = 2000000;

// Searches, which evaluate many schemes, hold their chains to fewer states
// while a JointStateLimit lives (on this thread).
inline constexpr int search_joint_states = 150000;

class JointStateLimit {
public:
    explicit JointStateLimit(int limit);
    ~JointStateLimit();
    JointStateLimit(const JointStateLimit&) = delete;
    JointStateLimit& operator=(const JointStateLimit&) = delete;
    static int current();

private:
    int previous_;
};

}  // namespace mobrelva_designer
