#include "cli/design_report.h"

#include <algorithm>

#include <fmt/format.h>

#include "cli/call_outcome.h"
#include "cli/no_scheme_advice.h"
#include "cli/text_table.h"
#include "cli/text_util.h"

namespace mobrelva_host {

namespace {

std::string h_and_k(const CallResult& c) { return fmt::format("  h = {:.17g}\n  k = {:.17g}\n", c.h, c.k); }

std::string quoted_messages(const CallResult& c) {
    std::string text;
    for (const std::string& m : message_lines(c.messages)) text += "  " + m + "\n";
    return text;
}

// The ARLs of the schemes at a few means between and beyond mu0 and mu1.
std::string comparison_text(ModuleArlEvaluator& evaluator, const DesignRequest& request,
                            const std::vector<const DesignAttempt*>& schemes) {
    std::vector<std::string> header = {"mean"};
    for (std::size_t i = 0; i < schemes.size(); ++i)
        header.push_back(fmt::format("ARL of {}", static_cast<char>('A' + i)));
    TextTable table(header);
    const double shift = request.mu1 - request.mu0;
    for (double f : {0.25, 0.5, 0.75, 1.5, 2.0, 3.0}) {
        const double mean = request.mu0 + f * shift;
        std::vector<std::string> row = {fmt::format("{:g}", mean)};
        for (const DesignAttempt* a : schemes) {
            const ModuleArl arl = evaluator.evaluate(a->scheme(request.sides), mean);
            row.push_back(arl.ok() ? fmt::format("{:.6g}", arl.arl) : evaluation_problem(arl));
        }
        table.add_row(row);
    }
    return "Both have the required ARLs at mu0 and mu1; elsewhere they differ (by the module's evaluation):\n" +
           table.render();
}

}  // namespace

std::string request_line(const DesignRequest& r) {
    return fmt::format("{} CUSUM scheme for ARL {} at mu0 = {} and ARL {} at mu1 = {}\n", sides_name(r.sides), r.arl0,
                       r.mu0, r.arl1, r.mu1);
}

std::string not_designed_text(const Module& module, const DesignRequest& request, const CallOptions& options,
                              const DesignAttempt& attempt) {
    const CallResult& c = attempt.call;
    const std::string from = fmt::format("The search from h = {:g}", attempt.start_h);
    const std::string said = c.messages.empty() ? "" : "The module says:\n" + quoted_messages(c);
    switch (outcome_of(c)) {
    case CallOutcome::not_called: return "The host did not call XCUSUMHK: " + c.error + "\n";
    case CallOutcome::fault:
        return from + " ended in a " + fault_text(c.fault, options.timeout_seconds) + ".\n" + said;
    case CallOutcome::timeout: return from + " " + fault_text(c.fault, options.timeout_seconds) + ".\n" + said;
    case CallOutcome::failure_status: return from + fmt::format(" returned the failure status {}.\n", c.status) + said;
    case CallOutcome::no_scheme:
    case CallOutcome::designed: break;
    }
    std::string text = "No scheme meets the requirements: " + from + " found none.";
    text += c.messages.empty() ? std::string("\n") : " The module says:\n" + quoted_messages(c);
    const NoSchemeAdvice advice = advise_no_scheme(module, request, options, attempt);
    return text + advice_text(advice, request, attempt);
}

std::string attempt_outcome(const DesignAttempt& attempt, double timeout_seconds) {
    const CallResult& c = attempt.call;
    switch (outcome_of(c)) {
    case CallOutcome::not_called: return c.error;
    case CallOutcome::fault:
    case CallOutcome::timeout: return fault_text(c.fault, timeout_seconds);
    case CallOutcome::failure_status: return fmt::format("failure status {}", c.status);
    case CallOutcome::designed: return fmt::format("h = {:.17g}, k = {:.17g}", c.h, c.k);
    case CallOutcome::no_scheme: break;
    }
    std::string text = "no scheme";
    const std::vector<std::string> lines = message_lines(c.messages);
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? " (" : " ") + lines[i];
    return lines.empty() ? text : text + ")";
}

std::string attempts_text(const std::vector<DesignAttempt>& attempts, double timeout_seconds) {
    std::string text;
    for (const DesignAttempt& a : attempts)
        text += fmt::format("Search from h = {:g}: ", a.start_h) + attempt_outcome(a, timeout_seconds) + "\n";
    return text;
}
std::string scheme_check_text(ModuleArlEvaluator& evaluator, const DesignRequest& request, const Scheme& scheme) {
    const ArlCheck checks[] = {check_arl(evaluator, scheme, request.mu0), check_arl(evaluator, scheme, request.mu1)};
    TextTable table({"", "mean", "required ARL", "ARL (module, 24 nodes)", fmt::format("ARL ({} nodes)", checks[0].nodes),
                     "rel. difference"});
    table.set_left_aligned(0);
    const double required[] = {request.arl0, request.arl1};
    for (int i = 0; i < 2; ++i) {
        const ArlCheck& c = checks[i];
        table.add_row({i == 0 ? "mu0" : "mu1", fmt::format("{:g}", c.mean), fmt::format("{:g}", required[i]),
                       c.module.ok() ? fmt::format("{:.10g}", c.module.arl) : evaluation_problem(c.module),
                       fmt::format("{:.10g}", c.accurate),
                       c.module.ok() ? fmt::format("{:.1e}", c.relative_difference) : std::string("-")});
    }
    std::string text = table.render();
    for (const ArlCheck& c : checks)
        if (const std::string w = accuracy_warning(c, scheme); !w.empty()) text += w + "\n";
    return text;
}

CommandReport design_report(const Module& module, ModuleArlEvaluator& evaluator, const DesignRequest& request,
                            bool both, const CallOptions& options) {
    std::string text = request_line(request);
    if (!both) {
        const DesignAttempt attempt = attempt_design(module, request, options);
        if (attempt.designed()) {
            text += fmt::format("The search from h = {:g} designs:\n", attempt.start_h) + h_and_k(attempt.call);
            if (!attempt.call.messages.empty()) text += "The module says:\n" + quoted_messages(attempt.call);
            text += "Check of the scheme, ARL at the two means:\n" +
                    scheme_check_text(evaluator, request, attempt.scheme(request.sides));
        } else {
            text += not_designed_text(module, request, options, attempt);
        }
        return {text, exit_code(outcome_of(attempt.call))};
    }

    const std::vector<DesignAttempt> attempts = search_both_roots(module, request, options);
    text += attempts_text(attempts, options.timeout_seconds);
    const std::vector<const DesignAttempt*> schemes = distinct_schemes(attempts);
    if (schemes.empty()) {
        text += "\n" + not_designed_text(module, request, options, attempts.front());
    } else {
        text += schemes.size() == 1
                    ? "\nThe searches found one scheme (every search that designed one found this one):\n"
                : schemes.size() == 2 ? "\nTwo schemes meet the requirements:\n"
                                      : fmt::format("\n{} schemes meet the requirements:\n", schemes.size());
        for (std::size_t i = 0; i < schemes.size(); ++i) {
            const DesignAttempt& a = *schemes[i];
            text += fmt::format("\nScheme {} (search from h = {:g})\n", static_cast<char>('A' + i), a.start_h) +
                    h_and_k(a.call) + scheme_check_text(evaluator, request, a.scheme(request.sides));
        }
        if (schemes.size() > 1) text += "\n" + comparison_text(evaluator, request, schemes);
    }
    return {text, best_exit_code(attempts)};
}

}  // namespace mobrelva_host
