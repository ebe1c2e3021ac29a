// The host's report of a call that a fault ended.
#pragma once

#include <string>
#include <string_view>

#include "host/fault_guard.h"

namespace mobrelva_host {

// "overflow", "division by zero", "invalid operation", ... ; "" for none.
const char* fault_name(FaultKind kind);

// The one-line report of a faulted call of `routine`, e.g.
//   "ERROR: floating-point division by zero in XCUSUMHK."
//   "ERROR: XCUSUMHK did not finish within 60 s."
// Empty for FaultKind::none.
std::string fault_report(FaultKind kind, std::string_view routine, double timeout_seconds);

}  // namespace mobrelva_host
