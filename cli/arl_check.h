// A scheme's ARL at one mean by the module's evaluation, checked against
// the independent, more accurate evaluation.
#pragma once

#include <string>

#include "cli/accurate_arl.h"
#include "cli/module_arl.h"

namespace mobrelva_host {

struct ArlCheck {
    double mean = 0;
    ModuleArl module;
    double accurate = 0;  // the Nystroem evaluation with `nodes` nodes
    int nodes = 0;
    double relative_difference = 0;  // of the module's ARL from the accurate one
    bool warn() const { return module.ok() && !(relative_difference <= accuracy_warning_threshold); }
};

ArlCheck check_arl(ModuleArlEvaluator& evaluator, const Scheme& scheme, double mean);

// "" unless the check warrants a warning: a line that names the mean, both
// ARLs, their relative difference and, where it is clear, the cause.
std::string accuracy_warning(const ArlCheck& check, const Scheme& scheme);

// Why the module's ARL of a scheme with decision interval h may be off when
// the accurate ARL is `accurate`: "24 nodes are too few for h = 21.08",
// "1 - P loses digits at an ARL this large", or "" when neither applies.
std::string accuracy_cause(double h, double accurate);

// What went wrong in a module evaluation: "floating-point division by zero",
// "the run-length evaluation failed", ...; "" when it succeeded.
std::string evaluation_problem(const ModuleArl& arl);

}  // namespace mobrelva_host
