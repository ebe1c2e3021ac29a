#pragma once

#include <cstdint>

#include "runlength/rl_record.h"

namespace mobrelva {

// Nyström solution of the integral equations of the return probability P and
// the cycle length N of a one-sided CUSUM with drift d on [0, h]:
//   P(u) = Phi(-u - d) + int_0^h P(y) phi(y - u - d) dy
//   N(u) = 1           + int_0^h N(y) phi(y - u - d) dy
// on the 24 Gauss-Legendre nodes.  Lays out record->work afresh, factors the
// system once and solves both right-hand sides.  Returns 0 or lu_solve's
// nonzero code (cycle_at_nodes is then not filled).
int32_t solve_node_equations(double d, double h, rl_record* record);

}  // namespace mobrelva
