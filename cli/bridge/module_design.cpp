#include "cli/bridge/module_design.h"

#include "cli/bridge/engine.h"

namespace mobrelva_cli {

mobrelva_host::XcusumhkInputs xcusumhk_inputs(const ModuleRequest& request) {
    mobrelva_host::XcusumhkInputs inputs;
    inputs.type = module_type_text(request.sides);
    inputs.mean1 = request.mu0;
    inputs.mean2 = request.mu1;
    inputs.arl1 = request.arl0;
    inputs.arl2 = request.arl1;
    inputs.h0 = request.h0;
    return inputs;
}

DesignAttempt attempt_design(const mobrelva_host::Module& module, const ModuleRequest& request,
                             const mobrelva_host::CallOptions& options) {
    DesignAttempt attempt;
    const mobrelva_host::XcusumhkInputs inputs = xcusumhk_inputs(request);
    attempt.start_h = inputs.h0.value_or(module_default_start_h);
    attempt.call = mobrelva_host::call_xcusumhk(module, inputs, options);
    return attempt;
}

std::optional<std::size_t> matching_scheme(const mobrelva_host::CallResult& call,
                                           const std::vector<mobrelva_designer::DesignPoint>& schemes) {
    if (!call.designed()) return std::nullopt;
    for (std::size_t i = 0; i < schemes.size(); ++i)
        if (same_scheme(call.h, call.k, schemes[i].h, schemes[i].k)) return i;
    return std::nullopt;
}

}  // namespace mobrelva_cli
