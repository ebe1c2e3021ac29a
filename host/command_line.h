// The command line of mobrelva-host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/call.h"
#include "host/scheme.h"
#include "host/strict_number.h"

namespace mobrelva_host {

enum class Command { none, help, records, call, arl, design, profile, batch };
enum class UpcaseMode { service, table };

// The means of a profile: from, from + step, ... up to `to`.
struct MeanRange {
    double from = 0, to = 3, step = 0.25;
    bool from_given = false, to_given = false;
};
inline constexpr int max_profile_means = 10001;

struct CommandLine {
    Command command = Command::none;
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
    std::string svg_path;
    // batch
    std::string batch_input;  // a file name, or "-" for standard input
    std::string out_path;     // empty: standard output
};

// Fills `line` from argv[1 ...]; returns "" or a one-line error that names
// the offending token.
std::string parse_command_line(int argc, const char* const* argv, CommandLine& line);

// The means of `range` (at most max_profile_means): from + i * step for
// i = 0, 1, ... while not beyond `to` by more than a rounding error.
std::vector<double> range_means(const MeanRange& range);

const char* help_text();

}  // namespace mobrelva_host
