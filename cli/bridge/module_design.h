// Designing a scheme through the loaded module's XCUSUMHK, from the
// module's start h or a given one: the module's own result, which the
// commands show beside the engine's.
#pragma once

#include <optional>
#include <vector>

#include "cli/bridge/design_request.h"
#include "designer/design.h"
#include "host/call.h"
#include "host/module_loader.h"

namespace mobrelva_cli {

inline constexpr double module_default_start_h = 4.0;  // XCUSUMHK without argument 8

// The XCUSUMHK arguments of a request, with the request's h0 as argument 8
// when it has one.
mobrelva_host::XcusumhkInputs xcusumhk_inputs(const ModuleRequest& request);

struct DesignAttempt {
    double start_h = module_default_start_h;
    mobrelva_host::CallResult call;
    bool designed() const { return call.designed(); }
    Scheme scheme(Sides sides) const { return {sides, call.k, call.h}; }
};

// XCUSUMHK for `request`, from the request's h0, else from the module's
// default.  The module's messages are in call.messages when `module`'s
// services capture them.
DesignAttempt attempt_design(const mobrelva_host::Module& module, const ModuleRequest& request,
                             const mobrelva_host::CallOptions& options);

// The index of the engine's scheme that the module's design is (same_scheme
// in cli/bridge/engine.h); none when the module designed nothing or another scheme.
std::optional<std::size_t> matching_scheme(const mobrelva_host::CallResult& call,
                                           const std::vector<mobrelva_designer::DesignPoint>& schemes);

}  // namespace mobrelva_cli
