#include "cli/app/command.h"

#include <CLI/CLI.hpp>

namespace mobrelva_cli {

CLI::Option* add_value(CLI::App& app, const std::string& name, Given& to, const std::string& type,
                       const std::string& text) {
    return app.add_option(name, to, text)->type_name(type)->allow_extra_args(false);
}

Status no_arguments(const std::vector<std::string>& arguments, std::string_view command) {
    if (!arguments.empty())
        return usage("unexpected argument " + in_quotes(arguments.front()) + " after " + std::string(command));
    return {};
}

}  // namespace mobrelva_cli
