// The exit codes of mobrelva-host.
#pragma once

#include <string>

#include "host/call.h"

namespace mobrelva_host {

inline constexpr int exit_designed = 0;        // also: records printed, ARLs evaluated
inline constexpr int exit_no_scheme = 1;       // status 0, h and k missing
inline constexpr int exit_usage = 2;           // command line, input file or row in error
inline constexpr int exit_failure_status = 3;  // the routine's failure status; an evaluation failed
inline constexpr int exit_fault = 4;           // floating-point fault or time limit
inline constexpr int exit_not_a_module = 5;

// What a command prints on standard output, and its exit code.
struct CommandReport {
    std::string text;
    int exit_code = exit_designed;
};

// The code for the outcome of one XCUSUMHK call.
inline int call_exit_code(const CallResult& result) {
    if (!result.called) return exit_usage;
    if (result.fault != FaultKind::none) return exit_fault;
    if (result.status != 0) return exit_failure_status;
    return result.designed() ? exit_designed : exit_no_scheme;
}

}  // namespace mobrelva_host
