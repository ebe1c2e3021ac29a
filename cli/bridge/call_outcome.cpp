#include "cli/bridge/call_outcome.h"

#include <fmt/format.h>

#include "cli/app/exit_codes.h"
#include "host/fault_report.h"

namespace mobrelva_cli {

CallOutcome outcome_of(const mobrelva_host::CallResult& call) {
    if (!call.called) return CallOutcome::not_called;
    if (call.fault == mobrelva_host::FaultKind::timeout) return CallOutcome::timeout;
    if (call.fault != mobrelva_host::FaultKind::none) return CallOutcome::fault;
    if (call.status != 0) return CallOutcome::failure_status;
    return call.designed() ? CallOutcome::designed : CallOutcome::no_scheme;
}

int exit_code(CallOutcome outcome) {
    switch (outcome) {
    case CallOutcome::not_called: return exit_usage;
    case CallOutcome::fault: return exit_fault;
    case CallOutcome::timeout: return exit_timeout;
    case CallOutcome::failure_status: return exit_failure_status;
    case CallOutcome::no_scheme: return exit_no_scheme;
    case CallOutcome::designed: return exit_designed;
    }
    return exit_usage;
}

int evaluation_exit_code(mobrelva_host::FaultKind fault) {
    if (fault == mobrelva_host::FaultKind::timeout) return exit_timeout;
    return fault == mobrelva_host::FaultKind::none ? exit_failure_status : exit_fault;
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
