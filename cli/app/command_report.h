// What a command prints on standard output, and its exit code.
#pragma once

#include <string>

#include "cli/app/exit_codes.h"

namespace mobrelva_cli {

struct CommandReport {
    std::string text;
    int exit_code = exit_designed;
};

}  // namespace mobrelva_cli
