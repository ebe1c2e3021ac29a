// How a command ends: what it prints on standard output, its exit code and
// a one-line message for standard error (empty: none).
#pragma once

#include <string>
#include <utility>

#include "cli/bridge/exit_codes.h"

namespace mobrelva_cli {

struct CommandReport {
    CommandReport() = default;
    CommandReport(std::string text, int exit_code = exit_designed, std::string error = {})
        : text(std::move(text)), exit_code(exit_code), error(std::move(error)) {}

    std::string text;
    int exit_code = exit_designed;
    std::string error;  // printed after "mobrelva-host: "
};

}  // namespace mobrelva_cli
