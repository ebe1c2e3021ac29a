// The records command: the module's records as a loader sees them.
#pragma once

#include "cli/app/command.h"

namespace mobrelva_cli {

class RecordsCommand : public Command {
public:
    RecordsCommand();
    void declare(CLI::App&) override {}
    Status check(const std::vector<std::string>& after_dashes, int) override {
        return no_arguments(after_dashes, "records");
    }
    CommandReport run(const RunContext& context) override;
};

}  // namespace mobrelva_cli
