// The commands of mobrelva-host, in the order --help lists them.
#pragma once

#include <memory>
#include <vector>

#include "cli/app/command.h"

namespace mobrelva_cli {

std::vector<std::unique_ptr<Command>> make_commands();

}  // namespace mobrelva_cli
