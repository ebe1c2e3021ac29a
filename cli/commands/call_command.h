// The call command: XCUSUMHK with the arguments as given, as the host
// application calls it.
#pragma once

#include "cli/app/command.h"
#include "host/call.h"

namespace mobrelva_cli {

class CallCommand : public Command {
public:
    CallCommand();
    void declare(CLI::App& app) override;
    Status check(const std::vector<std::string>& after_dashes, int cores) override;
    CommandReport run(const RunContext& context) override;

    const mobrelva_host::XcusumhkInputs& inputs() const { return inputs_; }

private:
    Status check_values();

    Given arguments_;
    mobrelva_host::XcusumhkInputs inputs_;
};

}  // namespace mobrelva_cli
