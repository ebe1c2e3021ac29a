/*
 * Sorts a finished module call into one outcome by testing its fields in a fixed order, and words
 * the fault that ended a call or an evaluation.
 */
#include "cli/bridge/call_outcome.h"

#include <fmt/format.h>

#include "host/fault_report.h"

namespace mobrelva_cli {

CallOutcome outcome_of(const mobrelva_host::CallResult& call) {
    if (!call.called) return CallOutcome::not_called;
    // A timeout is itself a fault kind, so it has to be tested before the general fault check
    // below.
    if (call.fault == mobrelva_host::FaultKind::timeout) return CallOutcome::timeout;
    if (call.fault != mobrelva_host::FaultKind::none) return CallOutcome::fault;
    if (call.status != 0) return CallOutcome::failure_status;
    return call.designed() ? CallOutcome::designed : CallOutcome::no_scheme;
}

std::string fault_text(mobrelva_host::FaultKind kind, double timeout_seconds) {
    switch (kind) {
    case mobrelva_host::FaultKind::none: return {};
    case mobrelva_host::FaultKind::timeout: return fmt::format("did not finish within {} s", timeout_seconds);
    case mobrelva_host::FaultKind::other: return fault_name(kind);
    default: return std::string("floating-point ") + fault_name(kind);
    }
}

}  // namespace mobrelva_cli
