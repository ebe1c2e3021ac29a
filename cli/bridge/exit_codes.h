// The exit codes of mobrelva-host, one per way a command can end, and what
// each means: the one text that --help and the man page print and that the
// table of docs/commands.md gives (tests/cli_exit_codes_test.cpp holds them
// together).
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

struct ExitCodeMeaning {
    int code;
    // Markdown as docs/commands.md shows it: `backticks` around the names
    // of commands and options, which --help leaves out.
    const char* meaning;
};

inline constexpr ExitCodeMeaning exit_code_meanings[] = {
    {exit_designed,
     "the engine answered: `design` found a scheme (or h, or k), the ARLs of `arl` and of `profile`'s main curves "
     "evaluated, every row of a batch has a scheme; `call` designed a scheme (status 0, h and k set); records or "
     "help printed"},
    {exit_no_scheme,
     "no scheme meets the requirements: by the engine for `design` and `batch` (for `design --k`, no h gives ARL "
     "A0; with `--phase1`, no h gives the guarantee; with `--phase1-size`, no m does), status 0 with h and k "
     "missing for `call`"},
    {exit_usage,
     "an error on the command line (the module is not called), an unreadable or headerless batch input, a batch "
     "line longer than 1 MiB, `--out` naming the input, or a malformed batch row"},
    {exit_failure_status,
     "`call`: the routine returned a failure status; `arl`, `design`, `profile`, `batch`: the engine could not "
     "evaluate, or a value lies beyond what it resolves (an ARL beyond the double range, a quantile beyond 2^63 - 1 "
     "steps), or the engine failed inside (the message says \"internal error\"; never reported as no scheme)"},
    {exit_fault, "`call`: a floating-point fault"},
    {exit_not_a_module,
     "the module file is missing or is not a module (`design` with two requirements, `batch`, `call`, `records`; "
     "`arl`, `profile` and `design --k`/`--h` need no module file)"},
    {exit_timeout, "`call`: the call did not finish within `--timeout` seconds (default 60)"},
    {exit_output,
     "the output could not be written: a full disk, a folder or a hard-linked file as `--out` give a one-line "
     "message, a closed pipe (`| head -1`) ends quietly"},
};

// What the table leaves to a note below it.
inline constexpr const char exit_code_note[] =
    "The module's result shown beside the engine's (its faults, failure statuses and time limits included) does "
    "not change the exit codes of `arl`, `design`, `profile` and `batch`. A batch exits with the largest of its "
    "rows' codes.";

}  // namespace mobrelva_cli
