// How one XCUSUMHK call ended, worked out once for every command: each
// command formats the outcome in its own way, none re-derives it.
#pragma once

#include <string>

#include "host/call.h"

namespace mobrelva_cli {

enum class CallOutcome {
    not_called,      // the host refused the call (mobrelva_host::CallResult::error says why)
    fault,           // a floating-point fault ended it
    timeout,         // it did not finish within the time limit
    failure_status,  // the routine returned a nonzero status
    no_scheme,       // status 0, h and k missing: no scheme meets the requirements
    designed,        // status 0, h and k set
};

CallOutcome outcome_of(const mobrelva_host::CallResult& call);

// What ended a call or an evaluation, without the routine's name:
// "floating-point division by zero", "did not finish within 60 s".
std::string fault_text(mobrelva_host::FaultKind kind, double timeout_seconds);

}  // namespace mobrelva_cli
