// The command line of mobrelva-host, read with CLI11: the global options,
// the commands (each declares and checks its own options) and help.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/app/command.h"
#include "cli/bridge/outcome.h"

namespace mobrelva_cli {

struct ParsedLine {
    enum class Action { run, help, version };
    Action action = Action::run;
    std::string help_text;  // help: the text to print
    GlobalOptions global;
    std::unique_ptr<Command> command;  // run: the command, its values checked
};

// Reads argv[1 ...] with `commands` as the commands there are; a usage
// failure is one line that names the offending token.  `cores` is the
// default of batch's --jobs.
Outcome<ParsedLine> parse_command_line(int argc, const char* const* argv, std::vector<std::unique_ptr<Command>> commands,
                                       int cores = 1);

// The command line as --help describes it, from the same declarations: what
// tools/gen_cli_docs writes the man page and the bash completion from.
struct OptionDescription {
    std::vector<std::string> names;  // "-h", "--help"; a positional's NAME
    std::string value;               // the value's type name ("K", "one|two|crosier"); empty for a flag
    std::string text;
    bool positional = false;
};
struct CommandDescription {
    std::string name, synopsis, description;
    std::vector<OptionDescription> options;
};
struct CommandLineDescription {
    std::string about;
    std::vector<OptionDescription> global;
    std::vector<CommandDescription> commands;  // help last
};
CommandLineDescription describe_command_line(std::vector<std::unique_ptr<Command>> commands);

}  // namespace mobrelva_cli
