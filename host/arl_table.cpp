#include "host/arl_table.h"

#include <algorithm>

#include "host/arl_check.h"
#include "host/exit_codes.h"
#include "host/text_table.h"
#include "host/text_util.h"

namespace mobrelva_host {

CommandReport arl_report(ModuleArlEvaluator& evaluator, const Scheme& scheme, const std::vector<double>& means) {
    std::string text =
        formatted("%s CUSUM scheme k = %.15g, h = %.15g\n", sides_name(scheme.sides), scheme.k, scheme.h);
    text += "ARL from 0 and its derivatives, by the module's run-length evaluation:\n";
    TextTable table({"mean", "ARL", "dARL/dk", "dARL/dh"});
    std::string notes;
    int code = exit_designed;
    for (double mean : means) {
        const ArlCheck check = check_arl(evaluator, scheme, mean);
        const ModuleArl& a = check.module;
        if (a.ok()) {
            table.add_row({formatted("%g", mean), formatted("%.12g", a.arl), formatted("%.12g", a.arl_dk),
                           formatted("%.12g", a.arl_dh)});
        } else {
            table.add_row({formatted("%g", mean), a.fault != FaultKind::none ? "fault" : "failed"});
            notes += formatted("at mean %g: ", mean) + evaluation_problem(a) + "\n";
            code = std::max(code, a.fault != FaultKind::none ? exit_fault : exit_failure_status);
        }
        for (const std::string& m : message_lines(a.messages))
            notes += formatted("at mean %g the evaluation printed: ", mean) + m + "\n";
        if (const std::string w = accuracy_warning(check, scheme); !w.empty()) notes += w + "\n";
    }
    return {text + table.render() + notes, code};
}

}  // namespace mobrelva_host
