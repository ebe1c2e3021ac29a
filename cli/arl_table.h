// The arl command: a scheme's ARL and its derivatives at given means.
#pragma once

#include <vector>

#include "cli/command_report.h"
#include "cli/module_arl.h"

namespace mobrelva_host {

// The table, one row per mean ("fault" or "failed" where the evaluation did
// not succeed, with a note below), and warnings where the accurate
// evaluation disagrees.  Exit code 0, or the largest of an evaluation that did not
// succeed: 3 failed, 4 faulted, 6 did not finish in time.
CommandReport arl_report(ModuleArlEvaluator& evaluator, const Scheme& scheme, const std::vector<double>& means);

}  // namespace mobrelva_host
