// mobrelva-host: a stand-in for the statistical host application.  Loads a
// module, lists its records or calls XCUSUMHK.
#include <cstdio>
#include <string>

#include "host/call.h"
#include "host/command_line.h"
#include "host/fault_report.h"
#include "host/module_loader.h"
#include "host/module_path.h"
#include "host/records_report.h"
#include "host/service_vector.h"

namespace {

using namespace mobrelva_host;

constexpr int exit_designed = 0;
constexpr int exit_no_scheme = 1;
constexpr int exit_usage = 2;
constexpr int exit_failure_status = 3;
constexpr int exit_fault = 4;
constexpr int exit_not_a_module = 5;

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
    if (result.status != 0) return exit_failure_status;
    if (result.designed()) return exit_designed;
    std::printf("no scheme meets the requirements\n");
    return exit_no_scheme;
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
    Module module(services);
    const std::string path = line.module_path.empty() ? default_module_path() : line.module_path;
    if (std::string error; !module.load(path, error)) {
        std::fprintf(stderr, "mobrelva-host: %s\n", error.c_str());
        return exit_not_a_module;
    }

    if (line.command == Command::records) {
        print_records(module, stdout);
        return 0;
    }
    const int code = run_call(module, line);
    std::fflush(stdout);
    return code;
}
