#pragma once

#include <cstdint>

namespace mobrelva {

// Status of a call that failed (argument count, type text, or the search).
inline constexpr int32_t xcusumhk_failure = 120836;  // 0x1D804

// The call routine of XCUSUMHK(type, mean, mean, arl, arl, h out, k out [, h0]).
// Designs a CUSUM scheme: finds the decision interval h and reference value k
// whose average run length is the larger requirement at the smaller mean and
// the smaller requirement at the larger mean.
int32_t xcusumhk_routine(void* argument_block);

}  // namespace mobrelva
