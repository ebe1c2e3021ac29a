// The command line of mobrelva-host.
#pragma once

#include <string>
#include <string_view>

#include "host/call.h"

namespace mobrelva_host {

enum class Command { none, help, records, call };
enum class UpcaseMode { service, table };

struct CommandLine {
    Command command = Command::none;
    std::string module_path;  // empty: the default beside the executable
    double timeout_seconds = default_timeout_seconds;
    UpcaseMode upcase = UpcaseMode::service;
    XcusumhkInputs inputs;  // for call
};

// Strict number: the whole token is a finite number as strtod reads it
// (no leading blanks, nothing left over).
bool parse_number(std::string_view token, double& value);

// Fills `line` from argv[1 ...]; returns "" or a one-line error that names
// the offending token.
std::string parse_command_line(int argc, const char* const* argv, CommandLine& line);

const char* help_text();

}  // namespace mobrelva_host
