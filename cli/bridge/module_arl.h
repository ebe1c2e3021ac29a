// The module's own run-length evaluation (run_length_eval, linked from the
// module's static library), called the way the module calls it: in the
// module's floating-point mode, under the host's fault guard, so that a
// floating-point fault of the evaluation is reported instead of ending the
// program.
#pragma once

#include <string>
#include <vector>

#include "cli/bridge/design_request.h"
#include "host/fault_guard.h"
#include "host/service_vector.h"

namespace mobrelva_cli {

struct ModuleArl {
    mobrelva_host::FaultKind fault = mobrelva_host::FaultKind::none;
    bool failed = false;  // run_length_eval returned nonzero
    double arl = 0, arl_dk = 0, arl_dh = 0;
    std::vector<std::string> messages;  // the evaluation's diagnostic lines (when capturing)
    double timeout_seconds = 0;         // the time limit it ran under
    bool ok() const { return fault == mobrelva_host::FaultKind::none && !failed; }
};

class ModuleArlEvaluator {
public:
    // Hands `services` to the module's code as its host service vector.
    ModuleArlEvaluator(mobrelva_host::ServiceVector& services, double timeout_seconds);

    // The scheme's ARL at process mean `mean` with its derivatives with
    // respect to k and h; the messages printed meanwhile are taken out of
    // the services' store into the result.
    ModuleArl evaluate(const Scheme& scheme, double mean);

private:
    mobrelva_host::ServiceVector& services_;
    double timeout_seconds_;
    std::vector<double> work_;
};

}  // namespace mobrelva_cli
