// The command line of mobrelva-host, read with CLI11: the commands, their
// options and help texts, and the checks that make the values usable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/bridge/scheme.h"
#include "cli/commands/mean_range.h"
#include "cli/commands/phase1_options.h"
#include "cli/commands/raw_units.h"
#include "host/call.h"

namespace mobrelva_cli {

enum class Command { none, help, version, records, call, arl, design, profile, batch };
enum class UpcaseMode { service, table };
enum class OutputFormat { text, json };  // batch: text is CSV, json is JSON lines

// design with one requirement: h for the given k (from a head start), or k
// for the given h, with ARL arl0 at mu0.
struct SingleRequirement {
    Sides sides = Sides::one;
    double mu0 = 0, arl0 = 0;
    std::optional<double> k, h;  // exactly one
    std::optional<double> k_lower;  // two-sided, sides of their own: k is the upper side's, h of each is found
    double start = 0;            // with k only
};

struct CommandLine {
    Command command = Command::none;
    std::string help_text;    // help: the text to print
    std::string module_path;  // empty: the default beside the executable
    double timeout_seconds = mobrelva_host::default_timeout_seconds;
    UpcaseMode upcase = UpcaseMode::service;
    mobrelva_host::XcusumhkInputs inputs;  // call

    OutputFormat format = OutputFormat::text;  // arl, design, profile, batch

    // arl, design, profile
    std::vector<Scheme> schemes;          // arl: one; profile: one per --k/--h pair
    std::vector<double> means;            // arl
    std::optional<ModuleRequest> design;  // design; profile of the designed schemes
    std::optional<SingleRequirement> single;  // design of h for k, or k for h
    double start = 0;                     // arl, profile: the head start (0: the zero state)
    std::optional<double> steady_state_mean;  // arl: the in-control mean of the steady-state ARL
    std::vector<double> quantiles;            // arl: the probabilities p, 0 < p < 1
    std::vector<std::string> quantile_texts;  // ... as written
    int delay_count = 0;                      // arl: D_tau for tau = 1..delay_count (0: none)
    double delay_in_control_mean = 0;         // ... the mean before the change
    std::optional<Phase1Options> phase1;      // arl --phase1: the CARL's distribution at each mean
    // design with estimated parameters: the guaranteed h, or the Phase I size
    std::optional<GuaranteeRequest> guarantee;
    std::optional<Phase1SizeRequest> phase1_size;
    // design, profile: --sigma-value S (with --mu0, --subgroup-size): means in
    // the process's units, turned into standard ones before the engine sees them
    std::optional<RawUnits> raw;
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

}  // namespace mobrelva_cli
