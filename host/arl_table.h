// The arl command: a scheme's ARL and its derivatives at given means.
#pragma once

#include <vector>

#include "host/exit_codes.h"
#include "host/module_arl.h"

namespace mobrelva_host {

// The table, one row per mean ("fault" or "failed" where the evaluation did
// not succeed, with a note below), and warnings where the accurate
// evaluation disagrees.  Exit code 0, or 4 when an evaluation faulted, 3
// when one failed.
CommandReport arl_report(ModuleArlEvaluator& evaluator, const Scheme& scheme, const std::vector<double>& means);

}  // namespace mobrelva_host
