#pragma once

#include <cstdint>

#include "runlength/rl_record.h"

namespace mobrelva {

// Derivatives of the discretised N(0) and P(0) of one side, from further
// solves with the factorisation that solve_node_equations left for the same
// d and h:
//   cycle_length_dk = -dN0/dd,  return_prob_dk = -dP0/dd,
//   cycle_length_dh =  dN0/dh,  return_prob_dh =  dP0/dh  (skip_dh == 0 only),
// the h-derivatives with the nodes moving as h changes.  Returns 0.
int32_t solve_sensitivity_equations(double d, double h, rl_record* record);

}  // namespace mobrelva
