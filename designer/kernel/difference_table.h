// The unweighted Gaussian kernel of a grid, phi(x_j - x_i), cached per grid.
#pragma once

#include <vector>

#include "designer/kernel/grid.h"

namespace mobrelva_designer {

// phi(x_j - x_i) over the states of a grid: the nodes x_0 < ... < x_{n-1}
// and the atom x_n = 0, for the nodes x_j with |x_j - x_i| <= reach().  It
// depends on the grid alone, so the kernels of every drift on that grid
// share it (side_operator.cpp).
class DifferenceTable {
public:
    double reach() const { return reach_; }
    // Nodes [first(i), last(i)) of state i's row; row(i)[j - first(i)] =
    // phi(x_j - x_i).
    int first(int i) const { return first_[i]; }
    int last(int i) const { return last_[i]; }
    const double* row(int i) const { return values_.data() + offset_[i]; }

private:
    friend const DifferenceTable* difference_table(const Grid& grid, double reach);
    friend class EngineCall;
    void build(const Grid& grid, double reach);

    double h_ = -1, reach_ = 0;
    std::vector<double> nodes_;  // the grid's nodes, to recognise it
    std::vector<int> first_, last_;
    std::vector<std::size_t> offset_;
    std::vector<double> values_;
};

// How an entry point of the engine uses this thread's kernel tables.
//   evaluation: a table for every grid, kept from call to call.  A scheme's
//     ARL, distribution or steady state is asked for again and again at
//     other means (profiles, quantile lists), and its grids repeat.
//   search: the tables start empty and a grid gets one the second time it
//     is met; a root search moves h at every step, and a table costs about
//     as much as one direct kernel.
// A value from a table rounds differently from a direct one, so each entry
// point keeps one policy for its whole call; a table's entries are the same
// whenever it is built, so a result depends on its arguments alone.
enum class TablePolicy { evaluation, search };

// Held by every entry point of the engine for the length of the call; the
// outermost one sets the policy of the calls it makes.
class EngineCall {
public:
    explicit EngineCall(TablePolicy policy);
    ~EngineCall();
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;
};

// The table of `grid` with reach at least `reach` (at most 37.5, where phi
// underflows), or, in a search, nullptr the first time a grid is asked for:
// the caller then evaluates its kernel directly.  The pointer stays valid until the
// next call on the same thread: each thread keeps its own few most recent
// tables.
const DifferenceTable* difference_table(const Grid& grid, double reach);

}  // namespace mobrelva_designer
