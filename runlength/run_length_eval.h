#pragma once

#include <cstdint>

#include "runlength/rl_record.h"

namespace mobrelva {

// Average run length from 0 of the CUSUM scheme (k, h) at process mean
// `mean`, with its derivatives: writes arl, arl_dk and (skip_dh == 0) arl_dh.
// One-sided unless record->two_sided is 1.  Returns 0, or 1 on failure with
// the three results unchanged.
int32_t run_length_eval(double mean, double ref_value, double decision_interval, rl_record* record);

}  // namespace mobrelva
