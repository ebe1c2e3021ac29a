// The exit codes of mobrelva-host, one per way a command can end.
#pragma once

namespace mobrelva_cli {

inline constexpr int exit_designed = 0;        // also: records printed, ARLs evaluated
inline constexpr int exit_no_scheme = 1;       // status 0, h and k missing
inline constexpr int exit_usage = 2;           // command line, input file or row in error
inline constexpr int exit_failure_status = 3;  // the routine's failure status; an evaluation failed
inline constexpr int exit_fault = 4;           // floating-point fault
inline constexpr int exit_not_a_module = 5;    // the module file is missing or is not a module
inline constexpr int exit_timeout = 6;         // a call did not finish within --timeout
inline constexpr int exit_output = 7;          // the output could not be written (full disk, closed pipe)

}  // namespace mobrelva_cli
