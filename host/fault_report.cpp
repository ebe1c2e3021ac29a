#include "host/fault_report.h"

#include <cstdio>

namespace mobrelva_host {

const char* fault_name(FaultKind kind) {
    switch (kind) {
    case FaultKind::none: return "";
    case FaultKind::overflow: return "overflow";
    case FaultKind::divide_by_zero: return "division by zero";
    case FaultKind::invalid: return "invalid operation";
    case FaultKind::other: return "arithmetic exception";
    case FaultKind::timeout: return "time limit exceeded";
    }
    return "";
}

std::string fault_report(FaultKind kind, std::string_view routine, double timeout_seconds) {
    const std::string name(routine);
    switch (kind) {
    case FaultKind::none: return {};
    case FaultKind::overflow:
    case FaultKind::divide_by_zero:
    case FaultKind::invalid:
        return "ERROR: floating-point " + std::string(fault_name(kind)) + " in " + name + ".";
    case FaultKind::other: return "ERROR: arithmetic exception in " + name + ".";
    case FaultKind::timeout: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", timeout_seconds);
        return "ERROR: " + name + " did not finish within " + seconds + " s.";
    }
    }
    return {};
}

}  // namespace mobrelva_host
