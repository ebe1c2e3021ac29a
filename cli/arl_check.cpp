#include "cli/arl_check.h"

#include <fmt/format.h>

#include "cli/call_outcome.h"
#include "cli/text_util.h"

namespace mobrelva_host {

ArlCheck check_arl(ModuleArlEvaluator& evaluator, const Scheme& scheme, double mean) {
    ArlCheck check;
    check.mean = mean;
    check.module = evaluator.evaluate(scheme, mean);
    check.nodes = accurate_node_count(scheme.h);
    check.accurate = accurate_arl(scheme, mean, check.nodes);
    if (check.module.ok()) check.relative_difference = relative_difference(check.module.arl, check.accurate);
    return check;
}

std::string accuracy_cause(double h, double accurate) {
    // The two ways the module's evaluation loses accuracy: 24 nodes cannot
    // follow the unit-width normal kernel across a wide [0, h], and 1 - P
    // keeps only about 1e-16 / (1 - P), i.e. ARL * 1e-16, of relative accuracy.
    if (h > 12) return fmt::format("24 nodes are too few for h = {:.4g}", h);
    if (!(accurate <= 1e9)) return "1 - P loses digits at an ARL this large";
    return {};
}

std::string accuracy_warning(const ArlCheck& check, const Scheme& scheme) {
    if (!check.warn()) return {};
    const std::string cause = accuracy_cause(scheme.h, check.accurate);
    return fmt::format(
               "warning: at mean {:g} the module's ARL {:.10g} differs by {:.1e} (relative) from the more accurate "
               "{}-node evaluation {:.10g}",
               check.mean, check.module.arl, check.relative_difference, check.nodes, check.accurate) +
           (cause.empty() ? "" : "; " + cause);
}

std::string evaluation_problem(const ModuleArl& arl) {
    if (arl.fault != FaultKind::none) return fault_text(arl.fault, arl.timeout_seconds);
    if (arl.failed) return "the run-length evaluation failed";
    return {};
}

}  // namespace mobrelva_host
