#include "host/design_report.h"

#include <algorithm>

#include "host/exit_codes.h"
#include "host/fault_report.h"
#include "host/no_scheme_advice.h"
#include "host/text_table.h"
#include "host/text_util.h"

namespace mobrelva_host {

namespace {

std::string h_and_k(const CallResult& c) { return formatted("  h = %.17g\n  k = %.17g\n", c.h, c.k); }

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
        header.push_back(formatted("ARL of %c", static_cast<char>('A' + i)));
    TextTable table(header);
    const double shift = request.mu1 - request.mu0;
    for (double f : {0.25, 0.5, 0.75, 1.5, 2.0, 3.0}) {
        const double mean = request.mu0 + f * shift;
        std::vector<std::string> row = {formatted("%g", mean)};
        for (const DesignAttempt* a : schemes) {
            const ModuleArl arl = evaluator.evaluate(a->scheme(request.sides), mean);
            row.push_back(arl.ok() ? formatted("%.6g", arl.arl) : evaluation_problem(arl));
        }
        table.add_row(row);
    }
    return "Both have the required ARLs at mu0 and mu1; elsewhere they differ (by the module's evaluation):\n" +
           table.render();
}

}  // namespace

std::string request_line(const DesignRequest& r) {
    return formatted("%s CUSUM scheme for ARL %g at mu0 = %g and ARL %g at mu1 = %g\n", sides_name(r.sides), r.arl0,
                     r.mu0, r.arl1, r.mu1);
}

std::string not_designed_text(const Module& module, const DesignRequest& request, const CallOptions& options,
                              const DesignAttempt& attempt) {
    const CallResult& c = attempt.call;
    std::string text;
    if (!c.called) return "The host did not call XCUSUMHK: " + c.error + "\n";
    if (c.fault != FaultKind::none) {
        text = formatted("The search from h = %g ended in a fault: ", attempt.start_h) +
               fault_report(c.fault, xcusumhk_name, options.timeout_seconds) + "\n";
        if (!c.messages.empty()) text += "The module printed before it:\n" + quoted_messages(c);
        return text;
    }
    if (c.status != 0) {
        text = formatted("The search from h = %g returned the failure status %d.\n", attempt.start_h, c.status);
        if (!c.messages.empty()) text += "The module says:\n" + quoted_messages(c);
        return text;
    }
    text = formatted("No scheme meets the requirements: the search from h = %g found none.", attempt.start_h);
    text += c.messages.empty() ? std::string("\n") : " The module says:\n" + quoted_messages(c);
    const NoSchemeAdvice advice = advise_no_scheme(module, request, options, attempt);
    return text + advice_text(advice, request, attempt);
}

std::string attempt_outcome(const DesignAttempt& attempt) {
    const CallResult& c = attempt.call;
    if (!c.called) return c.error;
    if (c.fault != FaultKind::none) return std::string("floating-point fault: ") + fault_name(c.fault);
    if (c.status != 0) return formatted("failure status %d", c.status);
    if (c.designed()) return formatted("h = %.17g, k = %.17g", c.h, c.k);
    std::string text = "no scheme";
    const std::vector<std::string> lines = message_lines(c.messages);
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? " (" : " ") + lines[i];
    return lines.empty() ? text : text + ")";
}

std::string attempts_text(const std::vector<DesignAttempt>& attempts) {
    std::string text;
    for (const DesignAttempt& a : attempts)
        text += formatted("Search from h = %g: ", a.start_h) + attempt_outcome(a) + "\n";
    return text;
}

std::string scheme_check_text(ModuleArlEvaluator& evaluator, const DesignRequest& request, const Scheme& scheme) {
    const ArlCheck checks[] = {check_arl(evaluator, scheme, request.mu0), check_arl(evaluator, scheme, request.mu1)};
    TextTable table({"", "mean", "required ARL", "ARL (module, 24 nodes)", formatted("ARL (%d nodes)", checks[0].nodes),
                     "rel. difference"});
    table.set_left_aligned(0);
    const double required[] = {request.arl0, request.arl1};
    for (int i = 0; i < 2; ++i) {
        const ArlCheck& c = checks[i];
        table.add_row({i == 0 ? "mu0" : "mu1", formatted("%g", c.mean), formatted("%g", required[i]),
                       c.module.ok() ? formatted("%.10g", c.module.arl) : evaluation_problem(c.module),
                       formatted("%.10g", c.accurate),
                       c.module.ok() ? formatted("%.1e", c.relative_difference) : std::string("-")});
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
            text += formatted("The search from h = %g designs:\n", attempt.start_h) + h_and_k(attempt.call);
            if (!attempt.call.messages.empty()) text += "The module says:\n" + quoted_messages(attempt.call);
            text += "Check of the scheme, ARL at the two means:\n" +
                    scheme_check_text(evaluator, request, attempt.scheme(request.sides));
        } else {
            text += not_designed_text(module, request, options, attempt);
        }
        return {text, call_exit_code(attempt.call)};
    }

    const std::vector<DesignAttempt> attempts = search_both_roots(module, request, options);
    text += attempts_text(attempts);
    const std::vector<const DesignAttempt*> schemes = distinct_schemes(attempts);
    if (schemes.empty()) {
        text += "\n" + not_designed_text(module, request, options, attempts.front());
    } else {
        text += schemes.size() == 1
                    ? "\nThe searches found one scheme (every search that designed one found this one):\n"
                : schemes.size() == 2 ? "\nTwo schemes meet the requirements:\n"
                                      : formatted("\n%zu schemes meet the requirements:\n", schemes.size());
        for (std::size_t i = 0; i < schemes.size(); ++i) {
            const DesignAttempt& a = *schemes[i];
            text += formatted("\nScheme %c (search from h = %g)\n", static_cast<char>('A' + i), a.start_h) +
                    h_and_k(a.call) + scheme_check_text(evaluator, request, a.scheme(request.sides));
        }
        if (schemes.size() > 1) text += "\n" + comparison_text(evaluator, request, schemes);
    }
    return {text, best_exit_code(attempts)};
}

}  // namespace mobrelva_host
