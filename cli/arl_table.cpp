/*
 * Builds the report of a scheme's ARL over a list of means. Each mean goes through check_arl once;
 * a good evaluation fills a row, a bad one leaves a short row and raises the exit code. Notes are
 * gathered apart from the table and put below it, so they cannot break its layout.
 */
#include "cli/arl_table.h"

#include <algorithm>

#include <fmt/format.h>

#include "cli/arl_check.h"
#include "cli/call_outcome.h"
#include "cli/exit_codes.h"
#include "cli/text_table.h"
#include "cli/text_util.h"

namespace mobrelva_host {

CommandReport arl_report(ModuleArlEvaluator& evaluator, const Scheme& scheme, const std::vector<double>& means) {
    std::string text =
        fmt::format("{} CUSUM scheme k = {:.15g}, h = {:.15g}\n", sides_name(scheme.sides), scheme.k, scheme.h);
    text += "ARL from 0 and its derivatives, by the module's run-length evaluation:\n";
    TextTable table({"mean", "ARL", "dARL/dk", "dARL/dh"});
    std::string notes;
    int code = exit_designed;
    for (double mean : means) {
        const ArlCheck check = check_arl(evaluator, scheme, mean);
        const ModuleArl& a = check.module;
        if (a.ok()) {
            table.add_row({fmt::format("{:g}", mean), fmt::format("{:.12g}", a.arl), fmt::format("{:.12g}", a.arl_dk),
                           fmt::format("{:.12g}", a.arl_dh)});
        } else {
            table.add_row({fmt::format("{:g}", mean), a.fault != FaultKind::none ? "fault" : "failed"});
            notes += fmt::format("at mean {:g}: ", mean) + evaluation_problem(a) + "\n";
            // The largest code wins, so a later good mean cannot hide an earlier failure.
            code = std::max(code, evaluation_exit_code(a.fault));
        }
        for (const std::string& m : message_lines(a.messages))
            notes += fmt::format("at mean {:g} the evaluation printed: ", mean) + m + "\n";
        // The warning is empty when the module gave no ARL, so a failed mean gets no second note
        // here.
        if (const std::string w = accuracy_warning(check, scheme); !w.empty()) notes += w + "\n";
    }
    return {text + table.render() + notes, code};
}

}  // namespace mobrelva_host
