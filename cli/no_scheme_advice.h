// What a user can relax when no scheme meets the requirements, with values
// for which the module was found to design a scheme.
//
// The search ends without a scheme when the slope of ln ARL(mu1) along the
// curve ARL(mu0) = arl0 changes sign before ARL(mu1) reaches arl1: it has
// passed the bottom of the U, and the ARL at mu1 it reports ("A minimum
// value around ... is critical.") is about the smallest that any scheme with
// ARL arl0 at mu0 has at mu1.  Each relaxation below is found by bisection
// between the request (no scheme) and a relaxed request that the module
// designs, and every value shown was designed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/design_search.h"

namespace mobrelva_host {

// The ARL in the module's message "A minimum value around %e is critical.".
std::optional<double> critical_arl(const std::vector<std::string>& messages);

struct Relaxation {
    std::string option;  // "--arl1", "--arl0" or "--mu1"
    double limit = 0;    // the bisection's least relaxed value found to design
    double example = 0;  // a round value near it that the module designs
    CallResult example_design;
};

struct NoSchemeAdvice {
    std::optional<double> critical;            // from the module's message
    std::optional<DesignAttempt> other_start;  // the unchanged request from another start h
    std::vector<Relaxation> relaxations;       // the ones found, in the order arl1, arl0, mu1
    bool cut_short = false;                    // the time for looking ran out
};

// `failed` is the attempt that ended without a scheme.
NoSchemeAdvice advise_no_scheme(const Module& module, const DesignRequest& request, const CallOptions& options,
                                const DesignAttempt& failed);

// The advice in plain words, one line per item, each ending in '\n'.
std::string advice_text(const NoSchemeAdvice& advice, const DesignRequest& request, const DesignAttempt& failed);

}  // namespace mobrelva_host
