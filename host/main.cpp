// mobrelva-host: a stand-in for the statistical host application.  Loads a
// module, lists its records or calls XCUSUMHK; and the commands for people
// who design CUSUM schemes: arl, design, profile and batch.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/arl_table.h"
#include "host/batch.h"
#include "host/call.h"
#include "host/command_line.h"
#include "host/design_report.h"
#include "host/exit_codes.h"
#include "host/fault_report.h"
#include "host/module_arl.h"
#include "host/module_loader.h"
#include "host/module_path.h"
#include "host/profile_command.h"
#include "host/records_report.h"
#include "host/service_vector.h"

namespace {

using namespace mobrelva_host;

void print_output(const char* name, double value, bool missing) {
    if (missing)
        std::printf("%s = missing\n", name);
    else
        std::printf("%s = %.17g\n", name, value);
}

int run_call(const Module& module, const CommandLine& line) {
    CallOptions options;
    options.timeout_seconds = line.timeout_seconds;
    const CallResult result = call_xcusumhk(module, line.inputs, options);
    if (!result.called) {
        std::fprintf(stderr, "mobrelva-host: %s\n", result.error.c_str());
        return exit_usage;
    }
    if (result.fault != FaultKind::none) {
        std::printf("%s\n", fault_report(result.fault, xcusumhk_name, line.timeout_seconds).c_str());
        std::fflush(stdout);
        return exit_fault;
    }
    print_output("h", result.h, result.h_missing);
    print_output("k", result.k, result.k_missing);
    std::printf("status = %d\n", result.status);
    std::printf("status flags = 0x%02X%s\n", result.status_flags, result.error_flag() ? " (error flag set)" : "");
    const int code = call_exit_code(result);
    if (code == exit_no_scheme) std::printf("no scheme meets the requirements\n");
    return code;
}

// The commands that design go through the loaded module; arl, and profile
// of given schemes, need only the module's run-length evaluation, which is
// linked into this program.
bool needs_module(const CommandLine& line) {
    return line.command != Command::arl && !(line.command == Command::profile && !line.design);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (const std::string error = parse_command_line(argc, argv, line); !error.empty()) {
        std::fprintf(stderr, "mobrelva-host: %s\n", error.c_str());
        return exit_usage;
    }
    if (line.command == Command::help) {
        std::fputs(help_text(), stdout);
        return 0;
    }

    ServiceVector services;
    services.set_offer_upcase(line.upcase == UpcaseMode::service);
    // The call command shows the module's messages as they come; the others
    // place them in their reports.
    services.capture_messages(line.command != Command::call);
    ModuleArlEvaluator evaluator(services, line.timeout_seconds);
    Module module(services);
    if (needs_module(line)) {
        const std::string path = line.module_path.empty() ? default_module_path() : line.module_path;
        if (std::string error; !module.load(path, error)) {
            std::fprintf(stderr, "mobrelva-host: %s\n", error.c_str());
            return exit_not_a_module;
        }
    }

    CallOptions options;
    options.timeout_seconds = line.timeout_seconds;
    CommandReport report;
    switch (line.command) {
    case Command::records: print_records(module, stdout); break;
    case Command::call: report.exit_code = run_call(module, line); break;
    case Command::arl: report = arl_report(evaluator, line.schemes.front(), line.means); break;
    case Command::design: report = design_report(module, evaluator, *line.design, line.both, options); break;
    case Command::profile: {
        const ProfileReport profile = profile_report(line.design ? &module : nullptr, evaluator, line);
        report = profile.report;
        if (profile.profile && !line.svg_path.empty() && !write_profile_svg(*profile.profile, line.svg_path)) {
            std::fprintf(stderr, "mobrelva-host: cannot write %s: %s\n", line.svg_path.c_str(), std::strerror(errno));
            report.exit_code = exit_usage;
        }
        break;
    }
    case Command::batch: report.exit_code = run_batch_command(module, evaluator, line, stdout); break;
    default: break;
    }
    std::fputs(report.text.c_str(), stdout);
    std::fflush(stdout);
    return report.exit_code;
}
