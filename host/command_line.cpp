#include "host/command_line.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace mobrelva_host {

namespace {

constexpr double max_timeout_seconds = 1e6;

std::string quoted(std::string_view token) { return "'" + std::string(token) + "'"; }

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

bool parse_number(std::string_view token, double& value) {
    if (token.empty() || std::isspace(static_cast<unsigned char>(token.front()))) return false;
    const std::string text(token);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string parse_command_line(int argc, const char* const* argv, CommandLine& line) {
    std::vector<std::string_view> positional;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg.substr(0, 2) != "--") {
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
        if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        if (name == "--help") {
            line.command = Command::help;
            return {};
        }
        if (name != "--module" && name != "--timeout" && name != "--upcase") return "unknown option " + quoted(arg);
        if (!has_value) {
            if (i + 1 >= argc) return "option " + std::string(name) + " needs a value";
            value = argv[++i];
        }
        if (name == "--module") {
            if (value.empty()) return "option --module needs a file name";
            line.module_path = std::string(value);
        } else if (name == "--timeout") {
            double seconds = 0;
            if (!parse_number(value, seconds) || seconds < 0 || seconds > max_timeout_seconds)
                return "invalid time limit " + quoted(value) + " for --timeout (seconds, 0 to 1e6; 0: none)";
            line.timeout_seconds = seconds;
        } else {
            if (value == "service") line.upcase = UpcaseMode::service;
            else if (value == "table") line.upcase = UpcaseMode::table;
            else return "invalid value " + quoted(value) + " for --upcase (service or table)";
        }
    }

    if (positional.empty()) return "no command given (records or call; see --help)";
    const std::string_view command = positional[0];
    if (command == "records") {
        if (positional.size() > 1) return "unexpected argument " + quoted(positional[1]) + " after records";
        line.command = Command::records;
        return {};
    }
    if (command != "call") return "unknown command " + quoted(command) + " (records or call; see --help)";
    if (positional.size() < 2) return "call needs a routine name: call XCUSUMHK TYPE MEAN1 MEAN2 ARL1 ARL2 [H0]";
    if (upper(positional[1]) != xcusumhk_name)
        return "unknown routine " + quoted(positional[1]) + " (this host calls XCUSUMHK)";
    if (positional.size() < 7 || positional.size() > 8)
        return "XCUSUMHK needs TYPE MEAN1 MEAN2 ARL1 ARL2 [H0]: " + std::to_string(positional.size() - 2) +
               " arguments given";

    static constexpr const char* names[] = {"MEAN1", "MEAN2", "ARL1", "ARL2", "H0"};
    double numbers[5] = {};
    for (std::size_t j = 3; j < positional.size(); ++j)
        if (!parse_number(positional[j], numbers[j - 3]))
            return "invalid number " + quoted(positional[j]) + " for " + names[j - 3];
    line.inputs.type = std::string(positional[2]);
    line.inputs.mean1 = numbers[0];
    line.inputs.mean2 = numbers[1];
    line.inputs.arl1 = numbers[2];
    line.inputs.arl2 = numbers[3];
    if (positional.size() == 8) line.inputs.h0 = numbers[4];
    line.command = Command::call;
    return {};
}

const char* help_text() {
    return R"(usage: mobrelva-host [OPTIONS] COMMAND [ARGUMENTS]

A stand-in for the statistical host application: loads a module, hands it
a host service vector, registers its routines and calls them.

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

Options (anywhere on the line; "--" ends them):
  --module PATH      the module file to load (default: mobrelva.so beside
                     this program)
  --timeout SECONDS  time limit for a call (default 60; 0 for none)
  --upcase MODE      how the host offers upper-casing to the module:
                     "service" (the upcase service; default) or "table"
                     (only its upper-case table)
  --help, -h         print this text

Exit codes:
  0  a scheme was designed (status 0, h and k set); records printed
  1  no scheme meets the requirements (status 0, h and k missing)
  2  error on the command line (the module is not called)
  3  the routine returned a failure status
  4  a floating-point fault in the routine, or the call did not return
     within the time limit
  5  the module file is missing or is not a module
)";
}

}  // namespace mobrelva_host
