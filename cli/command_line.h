// The command line of mobrelva-host, read with CLI11: the commands, their
// options and help texts, and the checks that make the values usable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/mean_range.h"
#include "cli/scheme.h"
#include "host/call.h"

namespace mobrelva_host {

enum class Command { none, help, version, records, call, arl, design, profile, batch };
enum class UpcaseMode { service, table };

struct CommandLine {
    Command command = Command::none;
    std::string help_text;    // help: the text to print
    std::string module_path;  // empty: the default beside the executable
    double timeout_seconds = default_timeout_seconds;
    UpcaseMode upcase = UpcaseMode::service;
    XcusumhkInputs inputs;  // call

    // arl, design, profile
    std::vector<Scheme> schemes;          // arl: one; profile: one per --k/--h pair
    std::vector<double> means;            // arl
    std::optional<DesignRequest> design;  // design; profile of a designed scheme
    bool both = false;                    // design and profile: both roots
    // profile
    MeanRange range;
    bool each_side = false;  // the two sides of a two-sided scheme too
    std::string svg_path;    // "-": standard output
    // batch
    std::string batch_input;  // a file name, or "-" for standard input
    std::string out_path;     // empty or "-": standard output
    int jobs = 1;             // worker processes
};

// Fills `line` from argv[1 ...]; returns "" or a one-line error that names
// the offending token.  `cores` is the default of --jobs.
std::string parse_command_line(int argc, const char* const* argv, CommandLine& line, int cores = 1);

}  // namespace mobrelva_host
