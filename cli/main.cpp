// mobrelva-host: a stand-in for the statistical host application.  Loads a
// module, lists its records or calls XCUSUMHK; and the commands for people
// who design CUSUM schemes: arl, design, profile and batch.
#include <csignal>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "cli/app/command_line.h"
#include "cli/app/exit_codes.h"
#include "cli/bridge/call_outcome.h"
#include "cli/bridge/module_arl.h"
#include "cli/commands/arl.h"
#include "cli/commands/batch.h"
#include "cli/commands/design.h"
#include "cli/commands/phase1_report.h"
#include "cli/commands/profile.h"
#include "cli/commands/records.h"
#include "cli/io/output_file.h"
#include "cli/io/text_util.h"
#include "cli/io/worker_pool.h"
#include "host/call.h"
#include "host/fault_report.h"
#include "host/module_loader.h"
#include "host/module_path.h"
#include "host/service_vector.h"

namespace {

using namespace mobrelva_cli;

std::string output_line(const char* name, double value, bool missing) {
    return missing ? fmt::format("{} = missing\n", name) : fmt::format("{} = {:.17g}\n", name, value);
}

// The call command: the module's messages (each repeated line once, with
// its count), then h, k, the status and the status flags.
CommandReport call_report(const mobrelva_host::Module& module, const CommandLine& line) {
    mobrelva_host::CallOptions options;
    options.timeout_seconds = line.timeout_seconds;
    const mobrelva_host::CallResult result = mobrelva_host::call_xcusumhk(module, line.inputs, options);
    const CallOutcome outcome = outcome_of(result);
    if (outcome == CallOutcome::not_called) {
        fmt::print(stderr, "mobrelva-host: {}\n", result.error);
        return {"", exit_code(outcome)};
    }
    std::string text;
    for (const std::string& m : message_lines(result.messages)) text += m + "\n";
    if (outcome == CallOutcome::fault || outcome == CallOutcome::timeout)
        return {text + mobrelva_host::fault_report(result.fault, mobrelva_host::xcusumhk_name,
                                                   line.timeout_seconds) + "\n", exit_code(outcome)};
    text += output_line("h", result.h, result.h_missing) + output_line("k", result.k, result.k_missing);
    text += fmt::format("status = {}\nstatus flags = 0x{:02X}{}\n", result.status, result.status_flags,
                        result.error_flag() ? " (error flag set)" : "");
    if (outcome == CallOutcome::no_scheme) text += "no scheme meets the requirements\n";
    // The routine refuses a TYPE it does not know with a failure status and
    // says nothing, as a routine of this host must; this host names it.
    const std::string type = ascii_upper(line.inputs.type);
    if (outcome == CallOutcome::failure_status && type != "O" && type != "T" && type != "ONESIDED" && type != "TWOSIDED")
        text += "hint: TYPE '" + printable(line.inputs.type, "'") +
                "' is none of ONESIDED, TWOSIDED, O and T (any case), which XCUSUMHK requires\n";
    return {text, exit_code(outcome)};
}

// The commands that show the module's design load it; arl and profile need
// only the engine and the module's run-length evaluation, which are linked
// into this program, and so does design with one requirement or of
// Crosier's schemes, which the module does not design.
bool needs_module(const CommandLine& line) {
    return line.command != Command::arl && line.command != Command::profile &&
           !(line.command == Command::design &&
             (line.single || line.guarantee || line.phase1_size || (line.design && line.design->sides == Sides::crosier)));
}

// The profile, its table to standard output and its picture to --svg (with
// --svg -, the picture alone goes to standard output and the table to
// standard error).
CommandReport run_profile(ModuleArlEvaluator& evaluator, const CommandLine& line) {
    ProfileReport profile = profile_report(evaluator, line);
    if (!profile.profile || line.svg_path.empty()) return profile.report;
    OutputFile svg;
    WriteFailure failure;
    if (svg.open(line.svg_path, failure)) {
        if (svg.is_standard_output()) {
            std::fputs(profile.report.text.c_str(), stderr);
            profile.report.text.clear();
        }
        put(svg.file(), render_svg(profile_plot(*profile.profile)));
        failure = svg.commit();
    }
    if (failure) {
        if (const std::string message = write_failure_message(failure); !message.empty())
            fmt::print(stderr, "mobrelva-host: {}\n", message);
        profile.report.exit_code = exit_output;
    }
    return profile.report;
}

// Writes the report's text; a write that fails turns the exit code into
// exit_output, with a one-line message unless the pipe was closed.
int finish(const CommandReport& report) {
    if (report.exit_code == exit_output) return exit_output;  // reported where it happened
    put(stdout, report.text);
    const WriteFailure failure = check_written(stdout, "the standard output");
    if (!failure) return report.exit_code;
    if (const std::string message = write_failure_message(failure); !message.empty())
        fmt::print(stderr, "mobrelva-host: {}\n", message);
    return exit_output;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (`| head -1`) makes the next write fail with
    // EPIPE, which ends the command with exit_output, instead of SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    CommandLine line;
    if (const std::string error = parse_command_line(argc, argv, line, available_cores()); !error.empty()) {
        fmt::print(stderr, "mobrelva-host: {}\n", error);
        return exit_usage;
    }
    if (line.command == Command::help) return finish({line.help_text, exit_designed});

    mobrelva_host::ServiceVector services;
    services.set_offer_upcase(line.upcase == UpcaseMode::service);
    // Every command places the module's messages in its report.
    services.capture_messages(true);
    ModuleArlEvaluator evaluator(services, line.timeout_seconds);
    mobrelva_host::Module module(services);
    if (needs_module(line)) {
        const std::string path = line.module_path.empty() ? mobrelva_host::default_module_path() : line.module_path;
        if (std::string error; !module.load(path, error)) {
            if (line.command == Command::version) finish({host_version_text(), exit_designed});
            fmt::print(stderr, "mobrelva-host: {}\n", error);
            return exit_not_a_module;
        }
    }

    mobrelva_host::CallOptions options;
    options.timeout_seconds = line.timeout_seconds;
    CommandReport report;
    switch (line.command) {
    case Command::version: report.text = host_version_text() + module_version_text(module); break;
    case Command::records: report.text = records_text(module); break;
    case Command::call: report = call_report(module, line); break;
    case Command::arl: report = arl_report(evaluator, line); break;
    case Command::design: {
        const RawUnits* raw = line.raw ? &*line.raw : nullptr;
        if (line.guarantee) report = guarantee_report(*line.guarantee, line.format, raw);
        else if (line.phase1_size) report = phase1_size_report(*line.phase1_size, line.format, raw);
        else report = line.single ? single_requirement_report(*line.single, line.format, raw)
                                  : design_report(module, *line.design, options, line.format, raw);
        break;
    }
    case Command::profile: report = run_profile(evaluator, line); break;
    case Command::batch: report.exit_code = run_batch_command(module, evaluator, line); break;
    default: break;
    }
    return finish(report);
}
