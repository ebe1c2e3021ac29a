// Designing a scheme through the loaded module's XCUSUMHK, from one start h
// or, for both roots, from a small and a large one.
//
// With the ARL at mu0 held at its requirement, the ARL at mu1 is U-shaped
// in k (and so in h), and a feasible request usually has two schemes: one
// with a small h and a large k, one with a large h and a small k.  The
// search's Newton steps on h go downhill on the U from where they start, so
// a start left of the bottom finds the first and a start right of it the
// second.  The bottom lies further right for larger ARLs at mu0, hence the
// increasing large starts.
#pragma once

#include <optional>
#include <vector>

#include "host/call.h"
#include "host/module_loader.h"
#include "cli/scheme.h"

namespace mobrelva_host {

inline constexpr double module_default_start_h = 4.0;  // XCUSUMHK without argument 8
inline constexpr double small_start_h = 1.0;
inline constexpr double large_start_hs[] = {8.0, 16.0, 24.0};

// The XCUSUMHK arguments of a request, with `start_h` as argument 8 when
// given (otherwise the request's h0, otherwise none).
XcusumhkInputs xcusumhk_inputs(const DesignRequest& request, std::optional<double> start_h = std::nullopt);

struct DesignAttempt {
    double start_h = module_default_start_h;
    CallResult call;
    bool designed() const { return call.designed(); }
    Scheme scheme(Sides sides) const { return {sides, call.k, call.h}; }
};

// XCUSUMHK for `request`, from `start_h` when given, else from the
// request's h0, else from the module's default.  The module's messages are
// in call.messages when `module`'s services capture them.
DesignAttempt attempt_design(const Module& module, const DesignRequest& request, const CallOptions& options,
                             std::optional<double> start_h = std::nullopt);

// Two designed results are the same scheme when h and k agree to 1e-4
// (relative above 1): the same root reached from two starts agrees far
// closer, two roots differ far more.
bool same_scheme(const CallResult& a, const CallResult& b);

// The searches for both roots: from small_start_h, then from each of
// large_start_hs in turn until one designs a scheme other than the first
// search's.  All attempts made, in that order.
std::vector<DesignAttempt> search_both_roots(const Module& module, const DesignRequest& request,
                                             const CallOptions& options);

// The exit code of the best outcome among the attempts (0 when any designed).
int best_exit_code(const std::vector<DesignAttempt>& attempts);

// The designed attempts with distinct schemes, in order (at most one per scheme).
std::vector<const DesignAttempt*> distinct_schemes(const std::vector<DesignAttempt>& attempts);

}  // namespace mobrelva_host
