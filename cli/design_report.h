// The design command: the module's design, checked and explained.
#pragma once

#include <string>
#include <vector>

#include "cli/arl_check.h"
#include "cli/design_search.h"
#include "cli/command_report.h"

namespace mobrelva_host {

// "one-sided CUSUM scheme for ARL 500 at mu0 = 0 and ARL 10 at mu1 = 1\n".
std::string request_line(const DesignRequest& request);

// The report of an attempt that designed no scheme: how it ended, the
// module's messages and, when no scheme met the requirements, the advice.
std::string not_designed_text(const Module& module, const DesignRequest& request, const CallOptions& options,
                              const DesignAttempt& attempt);

// One line on how an attempt ended: "h = ..., k = ...", "no scheme (...)",
// "failure status 120836", "floating-point division by zero", "did not
// finish within 60 s".
std::string attempt_outcome(const DesignAttempt& attempt, double timeout_seconds);

// "Search from h = 1: h = ..., k = ...", one line per attempt.
std::string attempts_text(const std::vector<DesignAttempt>& attempts, double timeout_seconds);

// The check of a designed scheme at mu0 and mu1 as an indented table (one
// row per mean: required ARL, the module's ARL, the accurate ARL, their
// relative difference), followed by any warnings.
std::string scheme_check_text(ModuleArlEvaluator& evaluator, const DesignRequest& request, const Scheme& scheme);

// Runs the design (from both starts when `both`) and reports it.  The exit
// code is the call's (0 designed, 1 no scheme, 3 failure status, 4 fault,
// 6 time limit);
// with `both`, the best of the searches'.
CommandReport design_report(const Module& module, ModuleArlEvaluator& evaluator, const DesignRequest& request,
                            bool both, const CallOptions& options);

}  // namespace mobrelva_host
