/*
 * Turns the program's arguments into a CommandLine, and expands a profile's range into its means.
 * One scan splits the words into positional ones and options; options that apply to all commands
 * take effect at once, while the others wait in a list because the command may come after them.
 * Once the command is known, the list is checked against the option table and handed to that
 * command's parser. Parsers return an empty string on success and the message for the user
 * otherwise, and the first error ends the parse. On an error the CommandLine may be partly filled,
 * but its command is not set.
 */
#include "host/command_line.h"

#include <cmath>

#include "host/text_util.h"

namespace mobrelva_host {

namespace {

constexpr double max_timeout_seconds = 1e6;

// The commands an option applies to, as bits.
enum : unsigned {
    for_records = 1u << 0,
    for_call = 1u << 1,
    for_arl = 1u << 2,
    for_design = 1u << 3,
    for_profile = 1u << 4,
    for_batch = 1u << 5,
    // The six bits above together (1+2+4+8+16+32 = 63). A new command needs its bit added here
    // too, because an option counts as global only when its mask equals this value.
    for_all = 0x3Fu,
};

// What the parser knows about an option before it looks at the value. The mask also picks the
// route: for_all sends the option to parse_global, and a narrower mask puts it on the list for the
// command's parser.
struct OptionRule {
    std::string_view name;
    bool takes_value;
    unsigned commands;
    bool repeatable;  // global options: the last one counts; --k and --h: one scheme each
};

// A new global option also needs a branch in parse_global, which accepts a name it does not handle
// without doing anything. Entries are referred to by address, and the check for repeated options
// compares those addresses, so a name must have one entry only.
constexpr OptionRule option_rules[] = {
    {"--module", true, for_all, true},
    {"--timeout", true, for_all, true},
    {"--upcase", true, for_all, true},
    {"--sides", true, for_arl | for_design | for_profile, false},
    {"--k", true, for_arl | for_profile, true},
    {"--h", true, for_arl | for_profile, true},
    {"--mu0", true, for_design | for_profile, false},
    {"--mu1", true, for_design | for_profile, false},
    {"--arl0", true, for_design | for_profile, false},
    {"--arl1", true, for_design | for_profile, false},
    {"--h0", true, for_design | for_profile, false},
    {"--both", false, for_design | for_profile, false},
    {"--from", true, for_profile, false},
    {"--to", true, for_profile, false},
    {"--step", true, for_profile, false},
    {"--svg", true, for_profile, false},
    {"--each-side", false, for_profile, false},
    {"--out", true, for_batch, false},
};

// The value is a view into argv, and stays empty for an option that takes none.
struct GivenOption {
    const OptionRule* rule;
    std::string_view value;
};

struct CommandName {
    std::string_view name;
    Command command;
    unsigned bit;
};

// Ties the word on the line to the Command reported to the caller and to the bit tested against an
// option's mask.
constexpr CommandName command_names[] = {
    {"records", Command::records, for_records},
    {"call", Command::call, for_call},
    {"arl", Command::arl, for_arl},
    {"design", Command::design, for_design},
    {"profile", Command::profile, for_profile},
    {"batch", Command::batch, for_batch},
};

constexpr char command_list[] = "records, call, arl, design, profile or batch; see --help";

std::string quoted(std::string_view token) { return "'" + std::string(token) + "'"; }

// Names must match in full, without abbreviations and with case respected; null means unknown.
const OptionRule* find_option(std::string_view name) {
    for (const OptionRule& rule : option_rules)
        if (rule.name == name) return &rule;
    return nullptr;
}

std::string invalid_number(std::string_view value, std::string_view name) {
    return "invalid number " + quoted(value) + " for " + std::string(name);
}

// The options of one command, collected from the whole line.
class CommandOptions {
public:
    // Only a reference is kept, so the vector must outlive this object.
    explicit CommandOptions(const std::vector<GivenOption>& given) : given_(given) {}

    bool has(std::string_view name) const { return count(name) > 0; }
    int count(std::string_view name) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const GivenOption& g : given_) n += g.rule->name == name;
        return n;
    }
    // Keeps the order of the command line, which the pairing of --k with --h depends on.
    std::vector<std::string_view> values(std::string_view name) const {
        std::vector<std::string_view> out;
        for (const GivenOption& g : given_)
            if (g.rule->name == name) out.push_back(g.value);
        return out;
    }
    // The number given for `name`; an error when it is not a number.
    std::string number(std::string_view name, double& value) const {
        // When the option is absent, value is left untouched, so a default already stored there
        // stands. Callers that require the option must therefore test has() themselves.
        for (const GivenOption& g : given_)
            if (g.rule->name == name && !parse_number(g.value, value)) return invalid_number(g.value, name);
        return {};
    }

private:
    const std::vector<GivenOption>& given_;
};

// Called during the scan, before the command is known. It writes straight into line, so a later
// --timeout 10 replaces an earlier --timeout 5, but an invalid earlier value has already stopped
// the parse.
std::string parse_global(const GivenOption& g, CommandLine& line) {
    const std::string_view name = g.rule->name, value = g.value;
    if (name == "--module") {
        if (value.empty()) return "option --module needs a file name";
        line.module_path = std::string(value);
    } else if (name == "--timeout") {
        double seconds = 0;
        // Zero passes the check, as it stands for no limit; negative values and those above the
        // maximum are refused.
        if (!parse_number(value, seconds) || seconds < 0 || seconds > max_timeout_seconds)
            return "invalid time limit " + quoted(value) + " for --timeout (seconds, 0 to 1e6; 0: none)";
        line.timeout_seconds = seconds;
    } else if (name == "--upcase") {
        if (value == "service")
            line.upcase = UpcaseMode::service;
        else if (value == "table")
            line.upcase = UpcaseMode::table;
        else
            return "invalid value " + quoted(value) + " for --upcase (service or table)";
    }
    return {};
}

std::string parse_sides_option(const CommandOptions& options, std::string_view command, Sides& sides) {
    // This test must come first, since front() on an empty vector is undefined.
    if (!options.has("--sides")) return std::string(command) + " needs --sides one|two";
    const std::string_view value = options.values("--sides").front();
    const std::optional<Sides> parsed = parse_sides(value);
    if (!parsed) return "invalid value " + quoted(value) + " for --sides (one or two)";
    sides = *parsed;
    return {};
}

// The --k/--h pairs: the i-th --k goes with the i-th --h.
std::string parse_schemes(const CommandOptions& options, Sides sides, std::vector<Scheme>& schemes) {
    // Pairing goes by order among options of the same name, not by closeness on the line: both
    // "--k 0.5 --h 4 --k 0.25 --h 8" and "--k 0.5 --k 0.25 --h 4 --h 8" give the schemes (0.5, 4)
    // and (0.25, 8). With neither option given this succeeds and adds no scheme, so callers check
    // for that beforehand.
    const std::vector<std::string_view> ks = options.values("--k"), hs = options.values("--h");
    if (ks.size() != hs.size())
        return "each --k needs its --h (" + std::to_string(ks.size()) + " --k, " + std::to_string(hs.size()) +
               " --h given)";
    for (std::size_t i = 0; i < ks.size(); ++i) {
        Scheme scheme{sides, 0, 0};
        if (!parse_number(ks[i], scheme.k)) return invalid_number(ks[i], "--k");
        // h may be 0 but not negative; the sign of k is not restricted.
        if (!parse_number(hs[i], scheme.h) || scheme.h < 0)
            return "invalid decision interval " + quoted(hs[i]) + " for --h (a number, 0 or more)";
        schemes.push_back(scheme);
    }
    return {};
}

// The required options of a design. The order must match that of the targets array in
// parse_design, which pairs the two by index.
constexpr std::string_view design_options[] = {"--mu0", "--mu1", "--arl0", "--arl1"};

bool any_design_option(const CommandOptions& options) {
    for (std::string_view name : design_options)
        if (options.has(name)) return true;
    // The optional ones count as well, so a lone --h0 is taken as the start of a design and
    // parse_design then lists what it lacks.
    return options.has("--h0") || options.has("--both");
}

std::string parse_design(const CommandOptions& options, std::string_view command, Sides sides, bool& both,
                         std::optional<DesignRequest>& design) {
    // Gathers the absent names so the user sees them in one message: with only --mu0 and --arl0
    // given it ends in "(missing: --mu1, --arl1)".
    std::string missing;
    for (std::string_view name : design_options)
        if (!options.has(name)) missing += (missing.empty() ? "" : ", ") + std::string(name);
    if (!missing.empty())
        return std::string(command) + " needs --mu0, --mu1, --arl0 and --arl1 (missing: " + missing + ")";
    DesignRequest request;
    request.sides = sides;
    // Entry i receives the number of design_options[i]; swapping two entries in one array alone
    // would silently exchange, say, a mean and a run length.
    double* targets[] = {&request.mu0, &request.mu1, &request.arl0, &request.arl1};
    for (int i = 0; i < 4; ++i)
        if (std::string e = options.number(design_options[i], *targets[i]); !e.empty()) return e;
    both = options.has("--both");
    if (options.has("--h0")) {
        if (both) return "--both starts the search from its own values of h; leave out --h0";
        double h0 = 0;
        if (std::string e = options.number("--h0", h0); !e.empty()) return e;
        // The request's h0 is set only when the option was given.
        request.h0 = h0;
    }
    // The numbers are checked together once they have all been read. design is assigned after
    // that, so it holds a value only if the request passed.
    if (std::string e = check_design_request(request, "--"); !e.empty()) return e;
    design = request;
    return {};
}

// positional[0] is the command itself, so the first surplus word is at index 1.
std::string no_arguments_after(const std::vector<std::string_view>& positional, std::string_view command) {
    if (positional.size() > 1) return "unexpected argument " + quoted(positional[1]) + " after " + std::string(command);
    return {};
}

// Here positional holds "call", the routine name, TYPE, and then the numbers from index 3 on. TYPE
// is copied without a check, which leaves judging it to the routine.
std::string parse_call(const std::vector<std::string_view>& positional, CommandLine& line) {
    if (positional.size() < 2) return "call needs a routine name: call XCUSUMHK TYPE MEAN1 MEAN2 ARL1 ARL2 [H0]";
    // The name is compared in upper case, so "call xcusumhk" works too.
    if (ascii_upper(positional[1]) != xcusumhk_name)
        return "unknown routine " + quoted(positional[1]) + " (this host calls XCUSUMHK)";
    // Two leading words plus five arguments make 7, and H0 makes 8. The message subtracts the two
    // leading words, so "call XCUSUMHK T 0 1" is reported as 3 arguments.
    if (positional.size() < 7 || positional.size() > 8)
        return "XCUSUMHK needs TYPE MEAN1 MEAN2 ARL1 ARL2 [H0]: " + std::to_string(positional.size() - 2) +
               " arguments given";

    static constexpr const char* names[] = {"MEAN1", "MEAN2", "ARL1", "ARL2", "H0"};
    double numbers[5] = {};
    // Index j - 3 serves both arrays: word 3 is MEAN1 at 0 and word 7 is H0 at 4. The size check
    // above keeps it within their five entries.
    for (std::size_t j = 3; j < positional.size(); ++j)
        if (!parse_number(positional[j], numbers[j - 3])) return invalid_number(positional[j], names[j - 3]);
    line.inputs.type = std::string(positional[2]);
    line.inputs.mean1 = numbers[0];
    line.inputs.mean2 = numbers[1];
    line.inputs.arl1 = numbers[2];
    line.inputs.arl2 = numbers[3];
    // The word count decides, not the number, so an explicit H0 of 0 is passed on as given.
    if (positional.size() == 8) line.inputs.h0 = numbers[4];
    return {};
}

std::string parse_arl(const std::vector<std::string_view>& positional, const CommandOptions& options,
                      CommandLine& line) {
    Sides sides = Sides::one;
    if (std::string e = parse_sides_option(options, "arl", sides); !e.empty()) return e;
    // parse_schemes would accept no pair or several, so the limit of exactly one is set here.
    if (options.count("--k") != 1 || options.count("--h") != 1)
        return "arl takes one scheme: --k K --h H (profile compares several)";
    if (std::string e = parse_schemes(options, sides, line.schemes); !e.empty()) return e;
    if (positional.size() < 2) return "arl needs at least one MEAN: arl --sides one|two --k K --h H MEAN...";
    // The means are kept in the order given, and repeated ones are kept too.
    for (std::size_t i = 1; i < positional.size(); ++i) {
        double mean = 0;
        if (!parse_number(positional[i], mean)) return invalid_number(positional[i], "MEAN");
        line.means.push_back(mean);
    }
    return {};
}

std::string parse_range(const CommandOptions& options, MeanRange& range) {
    // Options left out keep the range's default values, and these take part in the checks below:
    // --from alone is refused if it lies above the default end.
    if (std::string e = options.number("--from", range.from); !e.empty()) return e;
    if (std::string e = options.number("--to", range.to); !e.empty()) return e;
    if (std::string e = options.number("--step", range.step); !e.empty()) return e;
    // Records whether a bound was typed or is a default, which the numbers alone cannot show.
    range.from_given = options.has("--from");
    range.to_given = options.has("--to");
    // Must precede the division below. Written as a negation, it also refuses a step that is not a
    // number.
    if (!(range.step > 0)) return "the step --step must be positive";
    if (range.to < range.from) return "the range is empty: --to is below --from";
    // A quotient of q gives q + 1 means, as both ends count: 0 to 3 by 0.25 gives 12 and so 13
    // means. Hence a quotient equal to the limit is already one too many.
    if ((range.to - range.from) / range.step >= max_profile_means)
        return "the range has too many means (at most " + std::to_string(max_profile_means) + "): take a larger --step";
    return {};
}

std::string parse_profile(const std::vector<std::string_view>& positional, const CommandOptions& options,
                          CommandLine& line) {
    if (std::string e = no_arguments_after(positional, "profile"); !e.empty()) return e;
    Sides sides = Sides::one;
    if (std::string e = parse_sides_option(options, "profile", sides); !e.empty()) return e;
    // Either option is enough, so a lone --k gets the message about unpaired options from
    // parse_schemes rather than the one saying that profile needs a scheme.
    const bool has_schemes = options.has("--k") || options.has("--h");
    const bool has_design = any_design_option(options);
    // After this check and the next, exactly one of the two groups is present, so the branches
    // below fill either line.schemes or line.design.
    if (has_schemes && has_design)
        return "profile takes schemes (--k, --h) or a design (--mu0, --mu1, --arl0, --arl1), not both";
    if (!has_schemes && !has_design)
        return "profile needs a scheme (--k K --h H, repeated to compare) or a design (--mu0 --mu1 --arl0 --arl1)";
    if (has_schemes) {
        if (std::string e = parse_schemes(options, sides, line.schemes); !e.empty()) return e;
    } else if (std::string e = parse_design(options, "profile", sides, line.both, line.design); !e.empty()) {
        return e;
    }
    line.each_side = options.has("--each-side");
    // Tested after sides is parsed, since the answer depends on it.
    if (line.each_side && sides != Sides::two) return "--each-side shows the two sides of a two-sided scheme";
    if (options.has("--svg")) {
        line.svg_path = std::string(options.values("--svg").front());
        // An empty name can arise from "--svg=" or from an empty quoted word.
        if (line.svg_path.empty()) return "option --svg needs a file name";
    }
    return parse_range(options, line.range);
}

std::string parse_batch(const std::vector<std::string_view>& positional, const CommandOptions& options,
                        CommandLine& line) {
    // The input name is required, and exactly one is taken. A "-" gets here as an ordinary word
    // because the scan treats only words starting with "--" as options.
    if (positional.size() < 2) return "batch needs an input file, or - for standard input";
    if (positional.size() > 2) return "unexpected argument " + quoted(positional[2]) + " after batch";
    line.batch_input = std::string(positional[1]);
    if (line.batch_input.empty()) return "batch needs an input file, or - for standard input";
    // Without --out, out_path is left as it was; an empty name is refused rather than taken to
    // mean standard output.
    if (options.has("--out")) {
        line.out_path = std::string(options.values("--out").front());
        if (line.out_path.empty()) return "option --out needs a file name";
    }
    return {};
}

}  // namespace

std::string parse_command_line(int argc, const char* const* argv, CommandLine& line) {
    std::vector<std::string_view> positional;
    std::vector<GivenOption> given;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A single dash does not start an option, so negative numbers such as -0.5 count as
        // positional words. After a bare "--", words that look like options do too.
        if (options_done || arg.size() < 2 || arg.substr(0, 2) != "--") {
            // Help ends the scan at once, so errors further along the line go unreported, while an
            // earlier error has already returned. After "--", or as the value of an option, "-h"
            // is an ordinary word.
            if (!options_done && arg == "-h") {
                line.command = Command::help;
                return {};
            }
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        std::string_view name = arg, value;
        bool has_value = false;
        // Splits at the first equals sign only: "--svg=a=b.svg" gives the value "a=b.svg".
        if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            // Tells "--svg=", whose value is empty, from "--svg", whose value is the next word.
            has_value = true;
        }
        if (name == "--help") {
            line.command = Command::help;
            return {};
        }
        const OptionRule* rule = find_option(name);
        if (rule == nullptr) return "unknown option " + quoted(arg);
        if (!rule->takes_value) {
            if (has_value) return "option " + std::string(name) + " takes no value";
        } else if (!has_value) {
            if (i + 1 >= argc) return "option " + std::string(name) + " needs a value";
            // The next word is taken whatever it looks like, so "--mu0 -1" works, and "--out
            // --both" names a file "--both". The increment keeps the scan from reading that word
            // again.
            value = argv[++i];
        }
        // Global options never enter the list, so the checks for applicability and repetition
        // below do not see them.
        if (rule->commands == for_all) {
            if (std::string e = parse_global({rule, value}, line); !e.empty()) return e;
        } else {
            given.push_back({rule, value});
        }
    }

    // Looked at only after the whole line has been scanned, which lets options stand before the
    // command.
    if (positional.empty()) return std::string("no command given (") + command_list + ")";
    const CommandName* command = nullptr;
    for (const CommandName& c : command_names)
        if (c.name == positional[0]) command = &c;
    if (command == nullptr) return "unknown command " + quoted(positional[0]) + " (" + command_list + ")";
    for (std::size_t i = 0; i < given.size(); ++i) {
        const OptionRule& rule = *given[i].rule;
        // For example, --k has the mask 4 + 16 = 20 and design has bit 8; they share no bit, so
        // "design --k 0.5" is refused.
        if ((rule.commands & command->bit) == 0)
            return "option " + std::string(rule.name) + " does not apply to " + std::string(command->name) +
                   " (see --help)";
        // Compares with the options before this one, so the second occurrence triggers the error
        // even if both values are equal.
        if (!rule.repeatable)
            for (std::size_t j = 0; j < i; ++j)
                if (given[j].rule == &rule) return "option " + std::string(rule.name) + " given twice";
    }

    // Created once the list is complete, because it only refers to it.
    const CommandOptions options(given);
    std::string error;
    switch (command->command) {
    case Command::records: error = no_arguments_after(positional, "records"); break;
    case Command::call: error = parse_call(positional, line); break;
    case Command::arl: error = parse_arl(positional, options, line); break;
    case Command::design: {
        error = no_arguments_after(positional, "design");
        // The initial value is just a placeholder: parse_sides_option either replaces it or
        // returns an error, and parse_design then does not run.
        Sides sides = Sides::one;
        if (error.empty()) error = parse_sides_option(options, "design", sides);
        if (error.empty()) error = parse_design(options, "design", sides, line.both, line.design);
        break;
    }
    case Command::profile: error = parse_profile(positional, options, line); break;
    case Command::batch: error = parse_batch(positional, options, line); break;
    default: break;
    }
    // Set last, and only on success, so a failed parse does not leave a command selected.
    if (error.empty()) line.command = command->command;
    return error;
}

// Lists the means from one end of the range to the other, both included when the step fits. It
// divides by the step, which parse_range has checked to be positive. From 0 to 0.3 by 0.1 the
// quotient comes out just below 3; the small addition brings it to 3 and gives four means, where
// flooring alone would give three.
std::vector<double> range_means(const MeanRange& range) {
    std::vector<double> means;
    // A rounding error in (to - from) / step must not lose the last mean.
    const double last = std::floor((range.to - range.from) / range.step + 1e-9);
    // The second condition holds the cap even if that addition lifts a quotient just under the
    // limit up to it.
    for (int i = 0; i <= last && i < max_profile_means; ++i) {
        // Multiplying from the start each time keeps rounding errors from building up as repeated
        // addition would.
        double mean = range.from + i * range.step;
        // The tolerance scales with the step. From -0.3 by 0.1, the fourth mean comes out near
        // 5.6e-17, below the bound of 1e-13, and becomes exactly 0.
        if (std::fabs(mean) < 1e-12 * range.step) mean = 0;  // no -0 or 1e-17 for a zero on the grid
        means.push_back(mean);
    }
    return means;
}

// Returns a string literal, which lives as long as the program and must not be freed. The option
// names, defaults and exit codes in it are plain text, not drawn from the tables above, so a
// change to an option has to be repeated here by hand.
const char* help_text() {
    return R"(usage: mobrelva-host [OPTIONS] COMMAND [ARGUMENTS]

A stand-in for the statistical host application: loads a module, hands it
a host service vector, registers its routines and calls them; and the tools
for people who design CUSUM schemes with it.

Commands:
  records
      Print what a loader sees: the image-information block, the module
      record, the function table and the texts of the version record
      (copied with qxvercn1).
  call XCUSUMHK TYPE MEAN1 MEAN2 ARL1 ARL2 [H0]
      Design a CUSUM scheme.  TYPE is ONESIDED, TWOSIDED, O or T (any
      case); MEAN1, MEAN2 are the two process means in standard
      deviations, ARL1, ARL2 the two average-run-length requirements, H0 the
      starting decision interval (default 4).  Prints h and k (%.17g, or
      "missing"), the status and the status flags; the module's messages
      appear as they come.  Numbers must be finite and take the whole
      argument.

Commands for designing schemes.  Observations are normal with variance 1 and
means are in standard deviations; a scheme is one-sided (signals an increase
of the mean) or two-sided, with reference value k and decision interval h;
ARL is the average run length from a start at 0.
  arl --sides one|two --k K --h H MEAN...
      The ARL of the scheme at each MEAN, with its derivatives with respect
      to k and h, by the module's own run-length evaluation (24 quadrature
      nodes).  A warning follows when an independent, more accurate
      evaluation differs from it by more than 1e-6 (relative).
  design --sides one|two --mu0 M0 --mu1 M1 --arl0 A0 --arl1 A1 [--h0 H0|--both]
      Design a scheme through the module's XCUSUMHK: ARL A0 at the
      in-control mean M0 and the smaller ARL A1 at the shifted mean M1
      (larger than M0).  Prints h and k and checks them: the ARLs at M0 and
      M1 next to the requirements, by the module and by an independent
      evaluation (Nystroem's method, 64 or more Gauss-Legendre nodes, long
      double), and their relative difference; a warning when it exceeds
      1e-6.  H0 is the search's start h (default 4).  With the ARL at M0 held
      at A0, the ARL at M1 is U-shaped in k, so a request usually has two
      schemes, and the search finds the one its start leads to.  --both
      searches from h = 1 and from h = 8 (then 16 and 24 if 8 leads to the
      same scheme) and shows both schemes when they differ.  When no scheme
      meets the requirements, prints the module's messages and what can be
      relaxed, with values for which the module does design a scheme.
  profile --sides one|two (--k K --h H)...|DESIGN [--from F] [--to T]
          [--step S] [--each-side] [--svg FILE]
      The ARL curve as a table over the means F, F+S, ... up to T (default 0
      to 3 in steps of 0.25): of one or more schemes (one --k/--h pair each,
      to compare them), or of a designed scheme (DESIGN: the options of
      design, --both for both schemes; the default range then widens to
      take in M0 and M1).  --each-side adds the ARLs of the upper and the
      lower side of a two-sided scheme.  --svg FILE also draws the curves as
      an SVG picture: ARL on a log scale against the mean, with the
      requirements of a design marked.
  batch FILE|- [--out FILE]
      Design many schemes: reads a CSV of requests (FILE, or standard input
      for -) with the header sides,mu0,mu1,arl0,arl1[,h0] (columns in any
      order; sides one or two; h0 may be left empty) and writes a CSV of
      results (standard output, or --out FILE) with the header
      status,h,k,arl_mu0,arl_mu1,message: one row per request, in the
      input's order.  status is designed, no_scheme, invalid (the row is
      malformed), failure (the routine's failure status) or fault (a
      floating-point fault, or the time limit); arl_mu0 and arl_mu1 are the
      designed scheme's ARLs at mu0 and mu1 (by the module), and message
      says why a row designed nothing, or warns when the independent
      evaluation disagrees.  Each row is independent of the others.  Inputs
      of more than 200 rows report progress on standard error.

Options (anywhere on the line; "--" ends them; "--name=value" also works):
  --module PATH      the module file to load (default: mobrelva.so beside
                     this program)
  --timeout SECONDS  time limit for a call (default 60; 0 for none)
  --upcase MODE      how the host offers upper-casing to the module:
                     "service" (the upcase service; default) or "table"
                     (only its upper-case table)
  --help, -h         print this text
  The commands' own options are described with them above.

Exit codes:
  0  a scheme was designed (status 0, h and k set); records printed; the
     ARLs of arl and profile evaluated; every row of a batch designed
  1  no scheme meets the requirements (status 0, h and k missing)
  2  error on the command line (the module is not called), an unreadable
     or headerless batch input, or a malformed batch row
  3  the routine returned a failure status (or the run-length evaluation
     failed)
  4  a floating-point fault, or a call did not return within the time limit
  5  the module file is missing or is not a module
  A batch whose rows did not all design a scheme exits with the largest of
  its rows' codes.
)";
}

}  // namespace mobrelva_host
