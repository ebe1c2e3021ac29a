/*
 * Turns a design request into XCUSUMHK calls and sorts the results. Each search passes through
 * attempt_design, which keeps the call's result beside the start h it ran from; search_both_roots
 * chains such attempts, and best_exit_code and distinct_schemes condense a list of them.
 * same_scheme decides both when the chain stops and which results count as duplicates.
 */
#include "cli/design_search.h"

#include <algorithm>
#include <cmath>

#include <climits>

#include "cli/call_outcome.h"
#include "cli/exit_codes.h"

namespace mobrelva_host {

XcusumhkInputs xcusumhk_inputs(const DesignRequest& request, std::optional<double> start_h) {
    XcusumhkInputs inputs;
    inputs.type = module_type_text(request.sides);
    inputs.mean1 = request.mu0;
    inputs.mean2 = request.mu1;
    // The numbering shifts by one here: the request counts from 0 and the module's inputs from 1,
    // so request.arl1 becomes arl2.
    inputs.arl1 = request.arl0;
    inputs.arl2 = request.arl1;
    inputs.h0 = start_h ? start_h : request.h0;
    return inputs;
}

DesignAttempt attempt_design(const Module& module, const DesignRequest& request, const CallOptions& options,
                             std::optional<double> start_h) {
    DesignAttempt attempt;
    const XcusumhkInputs inputs = xcusumhk_inputs(request, start_h);
    // Only a record of the start: when h0 is empty it stays empty in the call, so this constant
    // has to match the module's own default.
    attempt.start_h = inputs.h0.value_or(module_default_start_h);
    attempt.call = call_xcusumhk(module, inputs, options);
    return attempt;
}

bool same_scheme(const CallResult& a, const CallResult& b) {
    constexpr double tolerance = 1e-4;
    // The tolerance scales with y: for h near 20 it is 0.002, for k near 0.5 it stays 0.0001.
    auto close = [](double x, double y) { return std::fabs(x - y) <= tolerance * std::fmax(1.0, std::fabs(y)); };
    return a.designed() && b.designed() && close(a.h, b.h) && close(a.k, b.k);
}

std::vector<DesignAttempt> search_both_roots(const Module& module, const DesignRequest& request,
                                             const CallOptions& options) {
    std::vector<DesignAttempt> attempts;
    attempts.push_back(attempt_design(module, request, options, small_start_h));
    for (double start : large_start_hs) {
        attempts.push_back(attempt_design(module, request, options, start));
        const DesignAttempt& last = attempts.back();
        // If the first search designed nothing, same_scheme is false, so the first large start
        // that designs ends the loop.
        if (last.designed() && !same_scheme(last.call, attempts.front().call)) break;
    }
    return attempts;
}

int best_exit_code(const std::vector<DesignAttempt>& attempts) {
    // Lower codes count as better; an empty list returns INT_MAX.
    int code = INT_MAX;
    for (const DesignAttempt& a : attempts) code = std::min(code, exit_code(outcome_of(a.call)));
    return code;
}

// The pointers refer into `attempts`, which must outlive them and not be resized.
std::vector<const DesignAttempt*> distinct_schemes(const std::vector<DesignAttempt>& attempts) {
    std::vector<const DesignAttempt*> distinct;
    for (const DesignAttempt& a : attempts) {
        if (!a.designed()) continue;
        bool seen = false;
        for (const DesignAttempt* d : distinct) seen = seen || same_scheme(d->call, a.call);
        if (!seen) distinct.push_back(&a);
    }
    return distinct;
}

}  // namespace mobrelva_host
